import { styleOf, type BatchDefaults } from "./options";

export type RowStatus = "pending" | "uploading" | "submitted" | "success" | "error";

export interface BatchRow {
  _id: string;
  _status: RowStatus;
  _error?: string;
  provider: string;
  model: string;
  prompt: string;
  duration: number;
  aspectRatio: string;
  imageUrls: string[];
  style?: string;
  watermark: false;
  _localImage?: File;
  _localImagePreview?: string;
  _remoteImageUrl?: string;
  /** The row came back from storage without the local image it had; it waits for a new one. */
  _imageLost?: boolean;
}

let lastStamp = 0;

/** The creation time in milliseconds, bumped when two rows would share one. */
export function rowStamp(now = Date.now()): number {
  lastStamp = Math.max(now, lastStamp + 1);
  return lastStamp;
}

export function newRow(id: string, prompt: string, defaults: BatchDefaults, extra: Partial<BatchRow> = {}): BatchRow {
  return {
    _id: id,
    _status: "pending",
    provider: defaults.provider,
    model: defaults.model,
    prompt,
    duration: defaults.duration,
    aspectRatio: defaults.aspectRatio,
    imageUrls: [],
    style: styleOf(defaults.style),
    watermark: false,
    ...extra,
  };
}

export const newManualRow = (defaults: BatchDefaults): BatchRow => newRow(`manual-${rowStamp()}`, "", defaults);

export const hasImage = (row: BatchRow) => Boolean(row._localImagePreview || row.imageUrls.length > 0);

export interface RowCounts {
  pending: number;
  success: number;
  error: number;
}

export function countRows(rows: readonly BatchRow[]): RowCounts {
  const counts: RowCounts = { pending: 0, success: 0, error: 0 };
  for (const row of rows) {
    if (row._status === "pending" || row._status === "success" || row._status === "error") counts[row._status]++;
  }
  return counts;
}
