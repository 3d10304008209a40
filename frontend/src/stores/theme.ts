import { useSyncExternalStore } from "react";
import { THEME_STORAGE_KEY } from "@/lib/storage";

export type Theme = "dark" | "light" | "system";
const THEMES: readonly string[] = ["dark", "light", "system"];
const DEFAULT_THEME: Theme = "dark";

/** The stored theme; a missing, unreadable or unknown value gives the default. */
export function readStoredTheme(): Theme {
  try {
    const stored = globalThis.localStorage?.getItem(THEME_STORAGE_KEY);
    return stored && THEMES.includes(stored) ? (stored as Theme) : DEFAULT_THEME;
  } catch {
    return DEFAULT_THEME;
  }
}

export function nextTheme(theme: string): Theme {
  if (theme === "dark") return "light";
  if (theme === "light") return "system";
  return "dark";
}

const systemQuery = () => globalThis.matchMedia?.("(prefers-color-scheme: dark)");

export function resolveTheme(theme: Theme): "dark" | "light" {
  if (theme !== "system") return theme;
  return systemQuery()?.matches === false ? "light" : "dark";
}

export function applyTheme(theme: Theme) {
  const shown = resolveTheme(theme);
  const root = document.documentElement;
  root.classList.remove("dark", "light");
  root.classList.add(shown);
  root.style.colorScheme = shown;
}

let current: Theme | null = null;
const listeners = new Set<() => void>();

function getTheme(): Theme {
  current ??= readStoredTheme();
  return current;
}

export function setTheme(theme: Theme) {
  current = theme;
  try {
    localStorage.setItem(THEME_STORAGE_KEY, theme);
  } catch {
    // Storage that cannot be written is ignored.
  }
  applyTheme(theme);
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  const media = systemQuery();
  const onSystemChange = () => {
    if (getTheme() === "system") applyTheme("system");
    listener();
  };
  media?.addEventListener("change", onSystemChange);
  return () => {
    listeners.delete(listener);
    media?.removeEventListener("change", onSystemChange);
  };
}

/** The chosen theme and the one actually shown ("system" resolved). */
export function useTheme() {
  const theme = useSyncExternalStore(subscribe, getTheme, () => DEFAULT_THEME);
  // The start-up script may have chosen from the system preference, so the root class is the truth.
  const shown = useSyncExternalStore<"dark" | "light">(
    subscribe,
    () => (document.documentElement.classList.contains("light") ? "light" : "dark"),
    () => "dark",
  );
  return { theme, shown, setTheme };
}
