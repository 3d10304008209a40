import { useSyncExternalStore } from "react";
import { applyCatalogue, DEFAULT_LANGUAGE, LANGUAGES, loadCatalogue, type Language } from "@/i18n";
import { LANGUAGE_STORAGE_KEY } from "@/lib/storage";

/** The stored language; a missing, unreadable or unknown value gives the default. */
export function readStoredLanguage(): Language {
  try {
    const stored = globalThis.localStorage?.getItem(LANGUAGE_STORAGE_KEY);
    return stored && (LANGUAGES as readonly string[]).includes(stored) ? (stored as Language) : DEFAULT_LANGUAGE;
  } catch {
    return DEFAULT_LANGUAGE;
  }
}

// The pages are pre-rendered in the default language and hydrate in it; a stored choice is applied
// only after hydration (`restoreLanguage`), so the first render always matches the markup.
let shown: Language = DEFAULT_LANGUAGE;
let wanted: Language = DEFAULT_LANGUAGE;
const listeners = new Set<() => void>();

async function show(lang: Language) {
  wanted = lang;
  const catalogue = await loadCatalogue(lang);
  // A later choice wins over a slower download.
  if (wanted !== lang || shown === lang) return;
  applyCatalogue(lang, catalogue);
  shown = lang;
  if (typeof document !== "undefined") document.documentElement.lang = lang;
  for (const listener of listeners) listener();
}

/** Shows the pages in `lang` and keeps the choice for the next visit. */
export function setLanguage(lang: Language): Promise<void> {
  try {
    localStorage.setItem(LANGUAGE_STORAGE_KEY, lang);
  } catch {
    // Storage that cannot be written is ignored.
  }
  return show(lang);
}

/** Applies the stored choice; called once the page has hydrated. */
export function restoreLanguage(): Promise<void> {
  return show(readStoredLanguage()).catch((err: unknown) => {
    console.error(err);
    if (typeof document !== "undefined") document.documentElement.lang = shown;
    wanted = shown;
    revealWhenShown();
  });
}

/** Ends the start-up step's hiding once the wanted language is on screen (see language-script). */
export function revealWhenShown() {
  if (shown === wanted && typeof document !== "undefined") delete document.documentElement.dataset.languagePending;
}

/** Starts downloading the stored language's texts early, so restoring it after hydration is quick. */
export function preloadStoredLanguage() {
  loadCatalogue(readStoredLanguage()).catch(() => undefined);
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/**
 * The language shown. A component that calls this re-renders, with all it renders, when the
 * language changes; memoised components that show texts call it themselves.
 */
export function useLanguage(): Language {
  return useSyncExternalStore(
    subscribe,
    () => shown,
    () => DEFAULT_LANGUAGE,
  );
}
