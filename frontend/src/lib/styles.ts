import { t } from "@/i18n";

/** The style a task may ask for; "none" stands for no style at all. */
export type StyleValue = "none" | "thanksgiving" | "comic" | "news" | "selfie" | "nostalgic" | "anime";

export interface StyleOption {
  value: StyleValue;
  label: string;
}

export const NO_STYLE: StyleValue = "none";

// Labels are read when shown, so they follow the chosen language.
export const STYLE_OPTIONS: readonly StyleOption[] = [
  {
    value: "none",
    get label() {
      return t.create.styles.none;
    },
  },
  {
    value: "thanksgiving",
    get label() {
      return t.create.styles.thanksgiving;
    },
  },
  {
    value: "comic",
    get label() {
      return t.create.styles.comic;
    },
  },
  {
    value: "news",
    get label() {
      return t.create.styles.news;
    },
  },
  {
    value: "selfie",
    get label() {
      return t.create.styles.selfie;
    },
  },
  {
    value: "nostalgic",
    get label() {
      return t.create.styles.nostalgic;
    },
  },
  {
    value: "anime",
    get label() {
      return t.create.styles.anime;
    },
  },
];
