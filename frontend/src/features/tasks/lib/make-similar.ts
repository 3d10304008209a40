import type { Task } from "@/lib/types";
import { localImages, text } from "./task-view";

/** The create page's address, prefilled from a task. */
export function makeSimilarHref(task: Task): string {
  const q = new URLSearchParams();
  q.set("provider", text(task.provider?.name));
  q.set("model", text(task.model?.name));
  q.set("prompt", text(task.prompt));
  if (task.style) q.set("style", text(task.style));
  q.set("duration", text(task.duration));
  q.set("aspectRatio", text(task.aspectRatio));
  const images = localImages(task);
  if (images.length > 0) q.set("localImages", images.join(","));
  return `/create?${q.toString()}`;
}
