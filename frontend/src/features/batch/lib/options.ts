import { t } from "@/i18n";

export const BATCH_PROVIDER = "sora2m";
export const BATCH_MODEL = "sora-2";

export const DURATIONS = [10, 15] as const;
export const RATIOS = ["16:9", "9:16"] as const;
export const STYLES = ["none", "thanksgiving", "comic", "news", "selfie", "nostalgic", "anime"] as const;

export type StyleValue = (typeof STYLES)[number];

export const durationLabel = (d: (typeof DURATIONS)[number]) => t.batch.durations[d];
export const ratioLabel = (r: (typeof RATIOS)[number]) => t.batch.ratios[r];

/** The label a row's style shows in the table; a value outside the list reads as the default. */
export function styleLabel(style: string | undefined): string {
  if (style && (STYLES as readonly string[]).includes(style) && style !== "none") {
    return t.batch.styles[style as StyleValue];
  }
  return t.batch.defaultStyleLabel;
}

export interface BatchDefaults {
  duration: number;
  aspectRatio: string;
  /** "none" means the rows get no style. */
  style: string;
}

export const INITIAL_DEFAULTS: BatchDefaults = { duration: 10, aspectRatio: "9:16", style: "none" };

/** A style choice as a row stores it: "none" is no style at all. */
export const styleOf = (choice: string): string | undefined => (choice && choice !== "none" ? choice : undefined);
