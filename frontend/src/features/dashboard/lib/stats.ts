import type { Stats } from "@/lib/types";

export type Counts = Required<Stats>;

export function toCounts(stats: Stats | undefined): Counts {
  const n = (v: number | undefined) => v ?? 0;
  return {
    total: n(stats?.total),
    queued: n(stats?.queued),
    pending: n(stats?.pending),
    processing: n(stats?.processing),
    completed: n(stats?.completed),
    failed: n(stats?.failed),
    cancelled: n(stats?.cancelled),
    downloaded: n(stats?.downloaded),
  };
}

/** A whole percentage of part in whole; 0 when whole is 0. */
export function percent(part: number, whole: number): number {
  return whole === 0 ? 0 : Math.round((part / whole) * 100);
}

export function rates(c: Counts) {
  return { completion: percent(c.completed, c.total), download: percent(c.downloaded, c.completed) };
}
