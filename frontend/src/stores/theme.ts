import { useSyncExternalStore } from "react";
import { THEME_STORAGE_KEY } from "@/lib/storage";

export type Theme = "dark" | "light" | "system";
const THEMES: readonly string[] = ["dark", "light", "system"];
const DEFAULT_THEME: Theme = "dark";

/** The stored theme; a missing, unreadable or unknown value gives the default. */
export function readStoredTheme(): Theme {
  return storedTheme() ?? DEFAULT_THEME;
}

function storedTheme(): Theme | null {
  try {
    const stored = globalThis.localStorage?.getItem(THEME_STORAGE_KEY);
    return stored && THEMES.includes(stored) ? (stored as Theme) : null;
  } catch {
    return null;
  }
}

/**
 * The theme the toggle starts from. With nothing stored the start-up step showed the system's
 * preference, so the toggle starts from that look rather than from a dark it does not show.
 */
export function initialTheme(shownAtStart: "dark" | "light"): Theme {
  return storedTheme() ?? shownAtStart;
}

export function nextTheme(theme: string): Theme {
  if (theme === "dark") return "light";
  if (theme === "light") return "system";
  return "dark";
}

const systemQuery = () => globalThis.matchMedia?.("(prefers-color-scheme: dark)");

const systemIsDark = () => systemQuery()?.matches !== false;

export function resolveTheme(theme: Theme, systemDark = systemIsDark()): "dark" | "light" {
  if (theme !== "system") return theme;
  return systemDark ? "dark" : "light";
}

export type ThemeTitleKey = "system" | "toLight" | "toDark";

/**
 * The toggle's title names what a press leads to. Light moves on to system: that shows dark on a
 * dark system, and on a light one nothing but the choice changes, so the title names the system.
 */
export function themeTitleKey(theme: Theme, systemDark: boolean): ThemeTitleKey {
  if (theme === "system") return "system";
  if (theme === "dark") return "toLight";
  return resolveTheme(nextTheme(theme), systemDark) === "dark" ? "toDark" : "system";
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

const shownOnRoot = (): "dark" | "light" => (document.documentElement.classList.contains("light") ? "light" : "dark");

function getTheme(): Theme {
  current ??= initialTheme(shownOnRoot());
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
  const shown = useSyncExternalStore<"dark" | "light">(subscribe, shownOnRoot, () => "dark");
  const systemDark = useSyncExternalStore(subscribe, systemIsDark, () => true);
  return { theme, shown, systemDark, setTheme };
}
