import { NO_STYLE, STYLE_OPTIONS } from "@/lib/styles";
import { t } from "@/i18n";

export const BATCH_PROVIDER = "sora2m";
export const BATCH_MODEL = "sora-2";

export const DURATIONS = [10, 15] as const;
export const RATIOS = ["16:9", "9:16"] as const;
export { NO_STYLE, STYLE_OPTIONS };

export const durationLabel = (d: (typeof DURATIONS)[number]) => t.batch.durations[d];
export const ratioLabel = (r: (typeof RATIOS)[number]) => t.batch.ratios[r];

// Labels are read when shown, so they follow the chosen language.
export const DURATION_CHOICES = DURATIONS.map((d) => ({
  value: String(d),
  get label() {
    return durationLabel(d);
  },
}));

/** The label a row's style shows in the table; a value outside the list reads as the default. */
export function styleLabel(style: string | undefined): string {
  const option = style && style !== NO_STYLE ? STYLE_OPTIONS.find((o) => o.value === style) : undefined;
  return option ? option.label : t.batch.defaultStyleLabel;
}

export interface BatchDefaults {
  provider: string;
  model: string;
  duration: number;
  aspectRatio: string;
  /** "none" means the rows get no style. */
  style: string;
}

export const INITIAL_DEFAULTS: BatchDefaults = {
  provider: BATCH_PROVIDER,
  model: BATCH_MODEL,
  duration: 10,
  aspectRatio: "9:16",
  style: NO_STYLE,
};

/** A style choice as a row stores it: "none" is no style at all. */
export const styleOf = (choice: string): string | undefined => (choice && choice !== NO_STYLE ? choice : undefined);
