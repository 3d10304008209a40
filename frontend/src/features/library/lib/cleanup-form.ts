import { GIB } from "@/lib/bytes";
import type { CleanupRequest } from "@/lib/types";

export type CleanupFormError = "needRule" | "badNumber";

/** Reads a non-negative number; blank is undefined, anything else not a number is an error. */
function amount(text: string): number | undefined | null {
  const s = text.trim();
  if (s === "") return undefined;
  const n = Number(s);
  return Number.isFinite(n) && n >= 0 ? n : null;
}

/** The clean-up asked for by the dialog's two fields (days, GB), or why it cannot be asked. */
export function cleanupRequest(days: string, gigabytes: string): CleanupRequest | { error: CleanupFormError } {
  const d = amount(days);
  const g = amount(gigabytes);
  if (d === null || g === null || (d !== undefined && !Number.isInteger(d))) return { error: "badNumber" };
  if (d === undefined && g === undefined) return { error: "needRule" };
  const req: CleanupRequest = { dryRun: true };
  if (d !== undefined) req.olderThanDays = d;
  if (g !== undefined) req.keepBytes = Math.floor(g * GIB);
  return req;
}
