import { validateImageFile } from "@/lib/api";

export type TakeResult =
  | { kind: "full" }
  | { kind: "invalid"; message: string }
  /** `left`: how many offered files did not fit. */
  | { kind: "ok"; files: File[]; left: number };

/**
 * Which of the offered files to upload when `held` of `limit` images are already there: as many
 * as still fit, in the order offered. One bad file among them refuses the whole lot.
 */
export function takeImages(offered: File[], held: number, limit: number): TakeResult {
  if (held >= limit) return { kind: "full" };
  const files = offered.slice(0, limit - held);
  for (const file of files) {
    const message = validateImageFile(file);
    if (message) return { kind: "invalid", message };
  }
  return { kind: "ok", files, left: offered.length - files.length };
}
