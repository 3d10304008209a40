import { t } from "@/i18n";

/** The style a task may ask for; "none" stands for no style at all. */
export type StyleValue = "none" | "thanksgiving" | "comic" | "news" | "selfie" | "nostalgic" | "anime";

export interface StyleOption {
  value: StyleValue;
  label: string;
}

export const NO_STYLE: StyleValue = "none";

export const STYLE_OPTIONS: readonly StyleOption[] = [
  { value: "none", label: t.create.styles.none },
  { value: "thanksgiving", label: t.create.styles.thanksgiving },
  { value: "comic", label: t.create.styles.comic },
  { value: "news", label: t.create.styles.news },
  { value: "selfie", label: t.create.styles.selfie },
  { value: "nostalgic", label: t.create.styles.nostalgic },
  { value: "anime", label: t.create.styles.anime },
];
