import { t } from "@/i18n";
import type { ProviderOption } from "@/lib/providers";
import { defaultDuration } from "@/lib/providers";

export const PROMPT_MAX = 2000;
export const BATCH_MAX = 18;

export interface CreateFormValues {
  prompt: string;
  provider: string;
  model: string;
  duration: number;
  aspectRatio: string;
  imageUrls: string[];
  watermark: boolean;
  thumbnail: boolean;
  private: boolean;
  storyboard: boolean;
  style: string;
  actorVideoUrl: string;
  actorVideoTimestamp: string;
  /** An image provider's size ("1K", "2K", "4K"); empty means its first. */
  imageSize: string;
}

/** A reference image: where the page loads it from, and its copy on the image host ("" when none). */
export interface RefImage {
  localUrl: string;
  remoteUrl: string;
}

export const EMPTY_FORM: CreateFormValues = {
  prompt: "",
  provider: "sora2m",
  model: "sora-2",
  duration: 10,
  aspectRatio: "9:16",
  imageUrls: [],
  watermark: false,
  thumbnail: false,
  private: false,
  storyboard: false,
  style: "",
  actorVideoUrl: "",
  actorVideoTimestamp: "",
  imageSize: "",
};

/** The prompt's rule message, or undefined when the prompt is fine. Length counts characters, not UTF-16 units. */
export function promptError(prompt: string): string | undefined {
  const length = promptLength(prompt);
  if (length === 0) return t.create.promptRequired;
  if (length > PROMPT_MAX) return t.create.promptTooLong;
  return undefined;
}

export const promptLength = (prompt: string) => [...prompt].length;

/** Clears every option the provider does not offer, so none of them lingers unseen. */
export function clearUnsupported(form: CreateFormValues, entry: ProviderOption): CreateFormValues {
  return {
    ...form,
    style: entry.supportsStyle ? form.style : "",
    watermark: entry.supportsWatermark && form.watermark,
    thumbnail: entry.supportsThumbnail && form.thumbnail,
    private: entry.supportsPrivate && form.private,
    storyboard: entry.supportsStoryboard && form.storyboard,
    actorVideoUrl: entry.supportsActorVideo ? form.actorVideoUrl : "",
    actorVideoTimestamp: entry.supportsActorVideo ? form.actorVideoTimestamp : "",
  };
}

/** The form after choosing another provider in the select. */
export function withProvider(form: CreateFormValues, entry: ProviderOption): CreateFormValues {
  // A ratio the new provider does not take (an image's 1:1 on a video channel) would be refused
  // at submission while the select showed another one.
  const ratios = entry.aspectRatios;
  const aspectRatio = ratios.length === 0 || ratios.includes(form.aspectRatio) ? form.aspectRatio : ratios[0]!;
  return clearUnsupported(
    {
      ...form,
      provider: entry.name,
      model: entry.models[0]?.value ?? "",
      duration: defaultDuration(entry),
      aspectRatio,
      imageSize: "",
    },
    entry,
  );
}

/** The size an image provider is asked for: the chosen one when it offers it, else its first. */
export function chosenImageSize(form: CreateFormValues, entry: ProviderOption): string | undefined {
  const sizes = entry.sizes ?? [];
  return sizes.includes(form.imageSize) ? form.imageSize : sizes[0];
}
