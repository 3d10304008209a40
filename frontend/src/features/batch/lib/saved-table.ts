import { t } from "@/i18n";
import { BATCH_STORAGE_KEY } from "@/lib/storage";
import { INITIAL_DEFAULTS, type BatchDefaults } from "./options";
import type { BatchRow, RowStatus } from "./row";

/** What the batch page keeps between visits: the table until it is submitted or cleared. */
export interface SavedTable {
  rows: BatchRow[];
  defaults: BatchDefaults;
  taskIds: string[];
}

const STATUSES: readonly RowStatus[] = ["pending", "uploading", "submitted", "success", "error"];
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown, fallback = "") => (typeof v === "string" ? v : fallback);
const strs = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);

// A file cannot be stored: a row whose image was never uploaded comes back without it, and says so.
function toStored(row: BatchRow): Record<string, unknown> {
  const { _localImage, _localImagePreview, ...rest } = row;
  void _localImagePreview;
  return { ...rest, _imageLost: row._imageLost || (!!_localImage && !row._remoteImageUrl) };
}

// The page was left in the middle of a run: an upload simply starts again, but a sent row may or may
// not have become a task, so it is not sent twice without the user's say.
function fromStored(value: unknown): BatchRow | undefined {
  if (!isObject(value) || typeof value._id !== "string") return undefined;
  const status = STATUSES.includes(value._status as RowStatus) ? (value._status as RowStatus) : "pending";
  const row: BatchRow = {
    _id: value._id,
    _status: status === "uploading" ? "pending" : status === "submitted" ? "error" : status,
    _error: status === "submitted" ? t.batch.interrupted : typeof value._error === "string" ? value._error : undefined,
    provider: str(value.provider, INITIAL_DEFAULTS.provider),
    model: str(value.model, INITIAL_DEFAULTS.model),
    prompt: str(value.prompt),
    duration: Number(value.duration) || INITIAL_DEFAULTS.duration,
    aspectRatio: str(value.aspectRatio, INITIAL_DEFAULTS.aspectRatio),
    imageUrls: strs(value.imageUrls),
    style: typeof value.style === "string" ? value.style : undefined,
    watermark: false,
  };
  if (typeof value._remoteImageUrl === "string") row._remoteImageUrl = value._remoteImageUrl;
  if (value._imageLost === true) row._imageLost = true;
  return row;
}

function readDefaults(value: unknown): BatchDefaults {
  if (!isObject(value)) return INITIAL_DEFAULTS;
  return {
    provider: str(value.provider, INITIAL_DEFAULTS.provider),
    model: str(value.model, INITIAL_DEFAULTS.model),
    duration: Number(value.duration) || INITIAL_DEFAULTS.duration,
    aspectRatio: str(value.aspectRatio, INITIAL_DEFAULTS.aspectRatio),
    style: str(value.style, INITIAL_DEFAULTS.style),
  };
}

export function loadTable(storage: Storage | undefined = globalThis.localStorage): SavedTable | undefined {
  try {
    const raw = storage?.getItem(BATCH_STORAGE_KEY);
    if (!raw) return undefined;
    const parsed: unknown = JSON.parse(raw);
    if (!isObject(parsed)) return undefined;
    const rows = Array.isArray(parsed.rows) ? parsed.rows.map(fromStored).filter((r): r is BatchRow => !!r) : [];
    return { rows, defaults: readDefaults(parsed.defaults), taskIds: strs(parsed.taskIds) };
  } catch {
    return undefined;
  }
}

/**
 * Keeps the table for the next visit. A table whose every row went through has been submitted,
 * and an empty one has been cleared: neither is kept.
 */
export function saveTable(table: SavedTable, storage: Storage | undefined = globalThis.localStorage) {
  try {
    const done = table.rows.every((r) => r._status === "success");
    if (done) {
      storage?.removeItem(BATCH_STORAGE_KEY);
      return;
    }
    storage?.setItem(
      BATCH_STORAGE_KEY,
      JSON.stringify({ rows: table.rows.map(toStored), defaults: table.defaults, taskIds: table.taskIds }),
    );
  } catch {
    // A full or refused storage costs the next visit its table, not this one.
  }
}
