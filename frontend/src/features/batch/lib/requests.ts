import type { CreateTaskRequest, SubmitResult } from "@/lib/types";
import type { BatchRow } from "./row";

/** The queue takes at most this many requests in one call. */
export const MAX_QUEUE = 10_000;

export function toRequest(row: BatchRow): CreateTaskRequest {
  const req: CreateTaskRequest = {
    provider: row.provider,
    model: row.model,
    prompt: row.prompt,
    duration: row.duration,
    aspectRatio: row.aspectRatio,
    imageUrls: row._remoteImageUrl ? [row._remoteImageUrl] : [...row.imageUrls],
  };
  if (row.style) req.style = row.style;
  req.watermark = row.watermark;
  return req;
}

export function chunk<T>(items: readonly T[], size = MAX_QUEUE): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

/** What became of one request: the server's result, or the message (maybe empty) of a failed call. */
export type Outcome = { result: SubmitResult } | { failure: string };

/**
 * Sends the requests in consecutive batches the server accepts and answers one outcome per
 * request, in request order. A refused batch fails its own requests only; the others still go.
 */
export async function submitInChunks(
  requests: readonly CreateTaskRequest[],
  submit: (batch: CreateTaskRequest[]) => Promise<{ results: SubmitResult[] | null }>,
  onChunk?: (sent: number) => void,
): Promise<Outcome[]> {
  const outcomes: Outcome[] = [];
  for (const part of chunk(requests)) {
    try {
      const { results } = await submit(part);
      part.forEach((_, i) => {
        const result = results?.[i];
        outcomes.push(result ? { result } : { failure: "" });
      });
    } catch (err) {
      const message = err instanceof Error ? err.message : "";
      part.forEach(() => outcomes.push({ failure: message }));
    }
    onChunk?.(outcomes.length);
  }
  return outcomes;
}

/** The failure text of a result the server did not accept. */
export const resultError = (result: SubmitResult, fallback: string) =>
  result.error || (result.errors?.length ? result.errors.join(", ") : fallback);
