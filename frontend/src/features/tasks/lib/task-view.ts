import type { Task } from "@/lib/types";

// Records from the server may lack members or carry odd values; the views read them through these.

export function taskProgress(task: Pick<Task, "progress">): number {
  const p = Number(task.progress);
  return Number.isFinite(p) ? Math.round(Math.max(0, Math.min(100, p))) : 0;
}

const list = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === "string" && v !== "") : [];

export const localImages = (task: Pick<Task, "localImageUrls">) => list(task.localImageUrls);

/** The reference images to show: the local copies when the record carries that list, else the remote ones. */
export function referenceImages(task: Pick<Task, "localImageUrls" | "imageUrls">): string[] {
  const local = localImages(task);
  return local.length > 0 ? local : list(task.imageUrls);
}

export const isDownloaded = (task: Pick<Task, "downloadStatus">) => task.downloadStatus === "completed";
export const isDownloading = (task: Pick<Task, "downloadStatus">) => task.downloadStatus === "downloading";

export function canPoll(task: Pick<Task, "status">) {
  return task.status === "processing";
}

export const isQueued = (task: Pick<Task, "status">) => task.status === "queued";

export function canCancel(task: Pick<Task, "status">) {
  return (
    task.status === "queued" || task.status === "pending" || task.status === "submitted" || task.status === "processing"
  );
}

export function canRetry(task: Pick<Task, "status">) {
  return task.status === "failed" || task.status === "cancelled";
}

export function canDownload(task: Pick<Task, "status" | "videoUrl" | "downloadStatus">) {
  return task.status === "completed" && !!task.videoUrl && !isDownloaded(task);
}

export function canOpenFolder(task: Pick<Task, "localVideoPath" | "downloadStatus">) {
  return !!task.localVideoPath && isDownloaded(task);
}

/** Whether two records hold the same value in every member but the ignored ones. */
export function sameFields(a: Task, b: Task, ignored?: ReadonlySet<string>): boolean {
  if (a === b) return true;
  const x = a as unknown as Record<string, unknown>;
  const y = b as unknown as Record<string, unknown>;
  for (const key of new Set([...Object.keys(x), ...Object.keys(y)])) {
    if (ignored?.has(key) || x[key] === y[key]) continue;
    // Lists (tags, images) arrive as new arrays with every answer.
    const u = x[key],
      v = y[key];
    if (!Array.isArray(u) || !Array.isArray(v) || u.length !== v.length || u.some((e, i) => e !== v[i])) return false;
  }
  return true;
}

export const text = (value: unknown): string =>
  typeof value === "string" ? value : value == null ? "" : String(value);

export { isImageTask } from "@/lib/api";

/** The picture size of an image task, "1K" when the record does not say. */
export const imageSize = (task: Pick<Task, "imageSize">) => text(task.imageSize) || "1K";

/** The channel and model that made the task, as the catalogue names them to people. */
export function channelAndModel(task: Pick<Task, "provider" | "model">): { channel: string; model: string } {
  return {
    channel: text(task.provider?.displayName) || text(task.provider?.name),
    model: text(task.model?.displayName) || text(task.model?.name),
  };
}
