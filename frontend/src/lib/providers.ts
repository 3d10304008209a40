import type { Defaults, ProviderConfig } from "@/lib/types";

export interface ModelOption {
  value: string;
  label: string;
}

export interface DurationRange {
  min: number;
  max: number;
  default: number;
}

/** What the create form offers for one provider. */
export interface ProviderOption {
  name: string;
  displayName: string;
  models: ModelOption[];
  durations: number[];
  durationRange?: DurationRange;
  fixedDuration?: number;
  aspectRatios: string[];
  supportsStyle: boolean;
  supportsWatermark: boolean;
  supportsThumbnail: boolean;
  supportsPrivate: boolean;
  supportsStoryboard: boolean;
  supportsActorVideo: boolean;
  maxImages?: number;
  sizes?: string[];
  /** A still-image provider: ratios and sizes, no duration and none of the video switches. */
  isImage: boolean;
}

export type ProviderOptions = ProviderOption[];

const BOTH_RATIOS = ["16:9", "9:16"];

/** Offered whenever the server's catalogue is not loaded. */
export const BUILTIN_PROVIDERS: ProviderOptions = [
  {
    name: "sora2m",
    displayName: "Sora 2.0 (M渠道)",
    models: [
      { value: "sora-2", label: "Sora 2.0 标准" },
      { value: "sora-2-pro", label: "Sora 2.0 Pro" },
    ],
    durations: [10, 15],
    aspectRatios: BOTH_RATIOS,
    supportsStyle: true,
    supportsWatermark: true,
    supportsThumbnail: true,
    supportsPrivate: true,
    supportsStoryboard: true,
    supportsActorVideo: false,
    maxImages: 5,
    isImage: false,
  },
  {
    name: "sora2z",
    displayName: "Sora 2.0 (Z渠道)",
    models: [
      { value: "sora-2-all", label: "Sora 2.0" },
      { value: "sora-2-pro-all", label: "Sora 2.0 Pro" },
    ],
    durations: [],
    durationRange: { min: 5, max: 20, default: 10 },
    aspectRatios: BOTH_RATIOS,
    supportsStyle: false,
    supportsWatermark: true,
    supportsThumbnail: false,
    supportsPrivate: true,
    supportsStoryboard: false,
    supportsActorVideo: false,
    maxImages: 1,
    isImage: false,
  },
  {
    name: "veo3m",
    displayName: "Veo 3.1 (M渠道)",
    models: [
      { value: "veo3.1-fast", label: "Veo 3.1 快速" },
      { value: "veo3.1-quality", label: "Veo 3.1 高质量" },
    ],
    durations: [],
    fixedDuration: 8,
    aspectRatios: BOTH_RATIOS,
    supportsStyle: false,
    supportsWatermark: false,
    supportsThumbnail: false,
    supportsPrivate: false,
    supportsStoryboard: false,
    supportsActorVideo: true,
    maxImages: 1,
    isImage: false,
  },
  {
    name: "geminiimg",
    displayName: "Gemini 图片",
    models: [{ value: "gemini-3-pro-image-preview", label: "Gemini 3 Pro" }],
    durations: [],
    aspectRatios: ["1:1", "3:4", "4:3", "9:16", "16:9"],
    supportsStyle: false,
    supportsWatermark: false,
    supportsThumbnail: false,
    supportsPrivate: false,
    supportsStoryboard: false,
    supportsActorVideo: false,
    maxImages: 0,
    sizes: ["1K", "2K", "4K"],
    isImage: true,
  },
];

export const FALLBACK_DEFAULTS: Defaults = { provider: "sora2z", model: "sora-2-all", aspectRatio: "9:16" };

// The catalogue comes from a file the user may edit, so every member is checked for its type.
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown) => (typeof v === "string" ? v : "");
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : undefined);
const nums = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is number => num(x) !== undefined) : []);
const strs = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);

function range(v: unknown): DurationRange | undefined {
  if (!isObject(v)) return undefined;
  const min = num(v.min);
  const max = num(v.max);
  const def = num(v.default);
  return min === undefined || max === undefined || def === undefined ? undefined : { min, max, default: def };
}

function fromCatalogueEntry(name: string, entry: ProviderConfig): ProviderOption {
  const features = isObject(entry.features) ? entry.features : {};
  const models = Array.isArray(entry.models) ? entry.models.filter(isObject) : [];
  // The catalogue offers the video switches for every entry; an image has neither a watermark
  // switch, a cover picture nor a private mode.
  const isImage = entry.type === "image";
  return {
    name,
    displayName: str(entry.displayName) || name,
    models: models.map((m) => ({ value: str(m.name), label: str(m.displayName) || str(m.name) })),
    durations: nums(entry.durations),
    durationRange: range(entry.durationRange),
    fixedDuration: num(entry.fixedDuration),
    aspectRatios: strs(entry.aspectRatios),
    supportsStyle: features.supportsStyle === true,
    supportsWatermark: !isImage,
    supportsThumbnail: !isImage,
    supportsPrivate: !isImage,
    supportsStoryboard: features.supportsStoryboard === true,
    supportsActorVideo: features.supportsActorVideo === true,
    maxImages: num(entry.maxImages),
    sizes: Array.isArray(entry.sizes) ? strs(entry.sizes) : undefined,
    isImage,
  };
}

/** The options of the server's catalogue, in the order of its keys; disabled entries are left out. */
export function optionsFromCatalogue(catalogue: Record<string, ProviderConfig>): ProviderOptions {
  return Object.entries(catalogue)
    .filter(([, entry]) => isObject(entry) && entry.enabled !== false)
    .map(([name, entry]) => fromCatalogueEntry(name, entry));
}

/** What the page chooses from: the loaded catalogue, else the built-in list. */
export function providerOptions(catalogue: Record<string, ProviderConfig> | undefined): ProviderOptions {
  return catalogue ? optionsFromCatalogue(catalogue) : BUILTIN_PROVIDERS;
}

/**
 * The entry of a provider: from the loaded catalogue when there is one, else from the built-in
 * list. A catalogue without the provider still falls back to the built-in entry.
 */
export function findProvider(options: ProviderOptions, name: string): ProviderOption | undefined {
  return options.find((p) => p.name === name) ?? BUILTIN_PROVIDERS.find((p) => p.name === name);
}

export function defaultProvider(options: ProviderOptions, defaults: Defaults): string {
  return defaults.provider || options[0]?.name || "sora2m";
}

export function defaultModel(options: ProviderOptions, defaults: Defaults, provider: string): string {
  if (defaults.provider === provider && defaults.model) return defaults.model;
  return findProvider(options, provider)?.models[0]?.value || "sora-2";
}

export function defaultRatio(defaults: Defaults): string {
  return defaults.aspectRatio || "9:16";
}

export function defaultDuration(entry: ProviderOption | undefined): number {
  return entry?.fixedDuration ?? entry?.durationRange?.default ?? entry?.durations[0] ?? 10;
}

/** How many reference images the provider takes: its `maxImages` when positive, else 5. */
export function imageLimit(entry: ProviderOption | undefined): number {
  const max = entry?.maxImages;
  return max !== undefined && max > 0 ? max : 5;
}
