import {
  BUILTIN_PROVIDERS,
  defaultDuration,
  findProvider,
  providerOptions,
  type ProviderOption,
} from "@/lib/providers";
import { t } from "@/i18n";
import type { ProviderConfig } from "@/lib/types";
import { NO_STYLE, RATIOS, STYLE_OPTIONS, ratioLabel, type BatchDefaults } from "./options";

/** The channels a batch can go to: the catalogue's video channels (an image channel has sizes, not durations). */
export function batchChannels(catalogue: Record<string, ProviderConfig> | undefined): ProviderOption[] {
  const isImage = (p: ProviderOption) => (catalogue ? catalogue[p.name]?.type === "image" : !!p.sizes?.length);
  return providerOptions(catalogue).filter((p) => !isImage(p));
}

export const channelOf = (channels: readonly ProviderOption[], name: string) => channels.find((p) => p.name === name);

/** The durations a channel offers, in seconds; a range offers every whole second in it. */
export function durationsOf(channel: ProviderOption | undefined): number[] {
  if (!channel) return [];
  if (channel.fixedDuration !== undefined) return [channel.fixedDuration];
  const range = channel.durationRange;
  if (range) return Array.from({ length: Math.max(0, range.max - range.min + 1) }, (_, i) => range.min + i);
  return channel.durations;
}

const durationChoicesText = (channel: ProviderOption) =>
  channel.durationRange && channel.fixedDuration === undefined
    ? t.batch.durationRange(channel.durationRange.min, channel.durationRange.max)
    : t.batch.durationList(durationsOf(channel).join("、"));

export const durationChoices = (channel: ProviderOption | undefined) =>
  durationsOf(channel).map((d) => ({ value: String(d), label: t.batch.seconds(d) }));

export const ratioChoices = (channel: ProviderOption | undefined) =>
  (channel?.aspectRatios ?? []).map((r) => ({
    value: r,
    label: (RATIOS as readonly string[]).includes(r) ? ratioLabel(r as (typeof RATIOS)[number]) : r,
  }));

export const modelChoices = (channel: ProviderOption | undefined) => channel?.models ?? [];

export const channelChoices = (channels: readonly ProviderOption[]) =>
  channels.map((p) => ({ value: p.name, label: p.displayName }));

/** What a row or the defaults hold for one channel and model. */
interface Settings {
  provider: string;
  model: string;
  duration: number;
  aspectRatio: string;
  style?: string;
  imageUrls?: readonly string[];
  _localImage?: File;
  _imageLost?: boolean;
}

/**
 * Why the row cannot be sent as it is, by its channel's rules (the first reason found), or
 * undefined when it can. The server applies the same rules; checking here shows the reason on
 * the row before anything is sent.
 */
export function rowProblem(row: Settings, channels: readonly ProviderOption[]): string | undefined {
  const channel = channelOf(channels, row.provider);
  if (!channel) return t.batch.badChannel(row.provider);
  const models = channel.models.map((m) => m.value);
  if (!models.includes(row.model)) return t.batch.badModel(row.model, models.join("、"));
  if (!durationsOf(channel).includes(row.duration))
    return t.batch.badDuration(row.duration, durationChoicesText(channel));
  if (!channel.aspectRatios.includes(row.aspectRatio))
    return t.batch.badRatio(row.aspectRatio, channel.aspectRatios.join("、"));
  if (row.style && row.style !== NO_STYLE) {
    if (!channel.supportsStyle) return t.batch.noStyleHere;
    if (!STYLE_OPTIONS.some((o) => o.value === row.style)) return t.batch.badStyle(row.style);
  }
  if (row._imageLost) return t.batch.imageLost;
  return undefined;
}

/**
 * The settings moved to another channel or model: values the new channel does not offer give
 * way to its own defaults, values it offers are kept.
 */
export function switchChannel<S extends Omit<Settings, "style"> & { style?: string }>(
  settings: S,
  provider: string,
  channels: readonly ProviderOption[],
): S {
  const channel = channelOf(channels, provider) ?? findProvider(BUILTIN_PROVIDERS, provider);
  if (!channel) return { ...settings, provider };
  const durations = durationsOf(channel);
  const models = channel.models.map((m) => m.value);
  return {
    ...settings,
    provider,
    model: models.includes(settings.model) ? settings.model : (models[0] ?? settings.model),
    duration: durations.includes(settings.duration) ? settings.duration : defaultDuration(channel),
    aspectRatio: channel.aspectRatios.includes(settings.aspectRatio)
      ? settings.aspectRatio
      : (channel.aspectRatios[0] ?? settings.aspectRatio),
    style: channel.supportsStyle ? settings.style : settings.style === NO_STYLE ? NO_STYLE : undefined,
  };
}

/** The defaults, moved to another channel; the style choice keeps its "none" form. */
export const switchDefaults = (defaults: BatchDefaults, provider: string, channels: readonly ProviderOption[]) => {
  const next = switchChannel(defaults, provider, channels);
  return { ...next, style: next.style ?? NO_STYLE };
};
