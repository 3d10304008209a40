import { EMPTY_FORM, type CreateFormValues, type RefImage } from "./form";

export const CREATE_FORM_STORAGE_KEY = "reelvane-create-form";

export interface RestoredForm {
  /** Whether anything was stored at all, readable or not. */
  exists: boolean;
  form: CreateFormValues;
  images: RefImage[];
}

type Loose = Record<string, unknown>;
const isObject = (v: unknown): v is Loose => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown) => (typeof v === "string" && v !== "" ? v : undefined);
const flag = (v: unknown) => (typeof v === "boolean" ? v : undefined);
const strings = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);

function restoreImages(saved: Loose): RefImage[] {
  if (Array.isArray(saved.images)) {
    return saved.images.filter(isObject).map((img) => ({
      localUrl: typeof img.localUrl === "string" ? img.localUrl : "",
      remoteUrl: typeof img.remoteUrl === "string" ? img.remoteUrl : "",
    }));
  }
  // The older form kept only the addresses, at the top level.
  return strings(saved.imageUrls).map((url) => ({ localUrl: url, remoteUrl: url }));
}

function restoreFields(data: Loose): CreateFormValues {
  const f = EMPTY_FORM;
  const urls = strings(data.imageUrls);
  const duration = typeof data.duration === "number" && Number.isFinite(data.duration) ? data.duration : undefined;
  return {
    prompt: text(data.prompt) ?? f.prompt,
    provider: text(data.provider) ?? f.provider,
    model: text(data.model) ?? f.model,
    duration: duration ?? f.duration,
    aspectRatio: text(data.aspectRatio) ?? f.aspectRatio,
    imageUrls: urls.length > 0 ? urls : f.imageUrls,
    watermark: flag(data.watermark) ?? f.watermark,
    thumbnail: flag(data.thumbnail) ?? f.thumbnail,
    private: flag(data.private) ?? f.private,
    storyboard: flag(data.storyboard) ?? f.storyboard,
    style: typeof data.style === "string" ? data.style : f.style,
    actorVideoUrl: text(data.actorVideoUrl) ?? f.actorVideoUrl,
    actorVideoTimestamp: text(data.actorVideoTimestamp) ?? f.actorVideoTimestamp,
    imageSize: text(data.imageSize) ?? f.imageSize,
  };
}

/** The form and images from the stored text; anything unreadable gives the empty form. */
export function restoreSavedForm(raw: string | null): RestoredForm {
  if (raw === null) return { exists: false, form: EMPTY_FORM, images: [] };
  let saved: unknown;
  try {
    saved = JSON.parse(raw);
  } catch {
    saved = undefined;
  }
  if (!isObject(saved)) return { exists: true, form: EMPTY_FORM, images: [] };
  return {
    exists: true,
    form: restoreFields(isObject(saved.formData) ? saved.formData : {}),
    images: restoreImages(saved),
  };
}

export function serializeForm(form: CreateFormValues, images: RefImage[]): string {
  return JSON.stringify({ formData: form, images });
}

// Storage may be missing or full; the form then simply is not kept.
export function readSavedForm(): string | null {
  try {
    return globalThis.localStorage?.getItem(CREATE_FORM_STORAGE_KEY) ?? null;
  } catch {
    return null;
  }
}

export function writeSavedForm(form: CreateFormValues, images: RefImage[]): void {
  try {
    globalThis.localStorage?.setItem(CREATE_FORM_STORAGE_KEY, serializeForm(form, images));
  } catch {
    /* not kept */
  }
}

export function removeSavedForm(): void {
  try {
    globalThis.localStorage?.removeItem(CREATE_FORM_STORAGE_KEY);
  } catch {
    /* nothing to remove */
  }
}
