export const AUTH_STORAGE_KEY = "reelvane-auth";
export const THEME_STORAGE_KEY = "theme";
export const LANGUAGE_STORAGE_KEY = "reelvane-language";
export const BATCH_STORAGE_KEY = "reelvane-batch";

/** The stored access key; anything unreadable counts as no key. */
export function readStoredApiKey(): string {
  try {
    const raw = globalThis.localStorage?.getItem(AUTH_STORAGE_KEY);
    if (!raw) return "";
    const parsed: unknown = JSON.parse(raw);
    const key = (parsed as { state?: { apiKey?: unknown } } | null)?.state?.apiKey;
    return typeof key === "string" ? key : "";
  } catch {
    return "";
  }
}
