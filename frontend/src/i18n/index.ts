import type { Locale } from "date-fns";
import { zhCN, type Messages } from "./zh-CN";

export type Language = "zh-CN" | "en";
export const DEFAULT_LANGUAGE: Language = "zh-CN";
export const LANGUAGES: readonly Language[] = ["zh-CN", "en"];

/** Each language's own name, the same whichever language is shown. */
export const LANGUAGE_NAMES: Record<Language, { long: string; short: string }> = {
  "zh-CN": { long: "中文", short: "中" },
  en: { long: "English", short: "EN" },
};

export interface Catalogue {
  messages: Messages;
  /** date-fns wording; none for the default language, whose wording the date code imports itself. */
  dates: Locale | undefined;
}

// The active catalogue. These are live bindings: code that reads `t` while rendering or handling an
// event sees the language chosen last. Components re-render on a change through `useLanguage`.
export let t: Messages = zhCN;
export let dateLocale: Locale | undefined;
export let language: Language = DEFAULT_LANGUAGE;

const loads = new Map<Language, Promise<Catalogue>>([
  [DEFAULT_LANGUAGE, Promise.resolve({ messages: zhCN, dates: undefined })],
]);

/** The catalogue of a language; only the default one is in every page's first download. */
export function loadCatalogue(lang: Language): Promise<Catalogue> {
  let load = loads.get(lang);
  if (!load) {
    load = import("./en").then((m) => ({ messages: m.en, dates: m.enDates }));
    // A failed download (the program was updated, the network hiccupped) may be tried again.
    load.catch(() => loads.delete(lang));
    loads.set(lang, load);
  }
  return load;
}

export function applyCatalogue(lang: Language, catalogue: Catalogue) {
  t = catalogue.messages;
  dateLocale = catalogue.dates;
  language = lang;
}

export type { Messages };
