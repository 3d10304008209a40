import type { CreateTaskRequest } from "@/lib/types";
import { chosenImageSize, type CreateFormValues, type RefImage } from "./form";
import type { ProviderOption } from "@/lib/providers";
import { NO_STYLE } from "@/lib/styles";

/**
 * The create-task request: optional members only as the provider's entry offers them.
 * `remoteUrls` are the image host's addresses of `images`, in the same order.
 */
export function buildRequest(
  form: CreateFormValues,
  images: RefImage[],
  remoteUrls: string[],
  entry: ProviderOption | undefined,
): CreateTaskRequest {
  const req: CreateTaskRequest = {
    provider: form.provider,
    model: form.model,
    prompt: form.prompt,
    duration: entry?.fixedDuration ?? form.duration,
    aspectRatio: form.aspectRatio,
    imageUrls: remoteUrls,
    localImageUrls: images.map((img) => img.localUrl),
  };
  if (!entry) return req;
  if (entry.isImage) {
    // A still image has no length; it has a size.
    delete req.duration;
    const size = chosenImageSize(form, entry);
    if (size) req.imageSize = size;
  }
  if (entry.supportsStyle && form.style !== "" && form.style !== NO_STYLE) req.style = form.style;
  if (entry.supportsWatermark) req.watermark = form.watermark;
  if (entry.supportsThumbnail) req.thumbnail = form.thumbnail;
  if (entry.supportsPrivate) req.private = form.private;
  if (entry.supportsStoryboard) req.storyboard = form.storyboard;
  if (entry.supportsActorVideo && form.actorVideoUrl !== "") {
    req.actorVideoUrl = form.actorVideoUrl;
    req.actorVideoTimestamp = form.actorVideoTimestamp;
  }
  return req;
}

/**
 * The image host's address of every image, in order: the known copy, else a fresh one made by
 * `rehost`. Stops at the first image that cannot be hosted and names it.
 */
export async function resolveRemoteUrls(
  images: RefImage[],
  rehost: (localUrl: string) => Promise<string>,
): Promise<{ ok: true; urls: string[] } | { ok: false; image: RefImage; error: string }> {
  const urls: string[] = [];
  for (const image of images) {
    if (image.remoteUrl) {
      urls.push(image.remoteUrl);
      continue;
    }
    if (!image.localUrl) continue;
    try {
      urls.push(await rehost(image.localUrl));
    } catch (err) {
      return { ok: false, image, error: err instanceof Error ? err.message : String(err) };
    }
  }
  return { ok: true, urls };
}
