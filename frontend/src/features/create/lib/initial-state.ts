import type { Defaults } from "@/lib/types";
import { clearUnsupported, EMPTY_FORM, type CreateFormValues, type RefImage } from "./form";
import {
  defaultDuration,
  defaultModel,
  defaultProvider,
  defaultRatio,
  findProvider,
  type ProviderOptions,
} from "@/lib/providers";
import type { RestoredForm } from "./saved-form";

export interface FormState {
  form: CreateFormValues;
  images: RefImage[];
}

// Only these keys make the query count; `model` and `localImages` ride along with them.
const QUERY_TRIGGERS = ["provider", "prompt", "style", "duration", "aspectRatio"];

const wholeNumber = (value: string | null): number | undefined => {
  if (value === null) return undefined;
  const n = Number.parseInt(value, 10);
  return Number.isNaN(n) ? undefined : n;
};

/** The empty form preset with the defaults, as a first visit and "重置" show it. */
export function defaultForm(options: ProviderOptions, defaults: Defaults): CreateFormValues {
  const provider = defaultProvider(options, defaults);
  return {
    ...EMPTY_FORM,
    provider,
    model: defaultModel(options, defaults, provider),
    aspectRatio: defaultRatio(defaults),
    duration: defaultDuration(findProvider(options, provider)),
  };
}

/** The restored form with the create page's query (from "生成同款") laid over it. */
export function applyQuery(restored: FormState, query: URLSearchParams, options: ProviderOptions): FormState {
  let form = { ...restored.form };
  const providerKey = query.get("provider");
  const entry = providerKey === null ? undefined : findProvider(options, providerKey);

  if (entry) {
    form.provider = entry.name;
    form.model = query.get("model") ?? entry.models[0]?.value ?? "";
    form.duration = wholeNumber(query.get("duration")) ?? defaultDuration(entry);
    form.aspectRatio = query.get("aspectRatio") ?? entry.aspectRatios[0] ?? "9:16";
    form = clearUnsupported(form, entry);
  } else if (providerKey === null) {
    const model = query.get("model");
    if (model !== null) form.model = model;
    if (query.has("duration")) form.duration = wholeNumber(query.get("duration")) ?? 10;
    const ratio = query.get("aspectRatio");
    if (ratio !== null) form.aspectRatio = ratio;
  }

  const prompt = query.get("prompt");
  if (prompt !== null) form.prompt = prompt;
  const style = query.get("style");
  if (style !== null) form.style = style;

  const localImages = query.get("localImages");
  const images =
    localImages === null
      ? restored.images
      : localImages
          .split(",")
          .filter((url) => url !== "")
          .map((url) => ({ localUrl: url, remoteUrl: "" }));
  return { form, images };
}

/** What the page shows once the catalogue and the defaults have been loaded (or have failed). */
export function initialState(
  restored: RestoredForm,
  query: URLSearchParams,
  options: ProviderOptions,
  defaults: Defaults,
): FormState {
  if (QUERY_TRIGGERS.some((key) => query.has(key))) return applyQuery(restored, query, options);
  if (!restored.exists) return { form: defaultForm(options, defaults), images: restored.images };
  return { form: restored.form, images: restored.images };
}
