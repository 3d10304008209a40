const SHORT_KEY = 12;
const MAX_STARS = 20;

/** The form a hidden key is shown in. */
export function maskKey(key: string): string {
  if (key.length <= SHORT_KEY) return "****";
  const stars = Math.min(key.length - SHORT_KEY, MAX_STARS);
  return `${key.slice(0, 8)}${"*".repeat(stars)}${key.slice(-4)}`;
}

/**
 * Whether an edit of the hidden field may replace the key: the masked text must never become
 * the key, so a new value containing "*" is refused while the field is hidden and not empty.
 */
export function acceptsHiddenEdit(current: string, next: string, shown: boolean): boolean {
  return shown || current === "" || !next.includes("*");
}
