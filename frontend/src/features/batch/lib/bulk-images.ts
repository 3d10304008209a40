import type { BatchRow } from "./row";

/** Files in the order they are handed out: by name, as the user's language sorts them. */
export const sortByName = <F extends { name: string }>(files: readonly F[]): F[] =>
  [...files].sort((a, b) => a.name.localeCompare(b.name));

export interface Assignment {
  rows: BatchRow[];
  attached: number;
  left: number;
}

/**
 * Gives the files, in order, to the rows that have no image yet, going down the table. `preview`
 * makes the local address of a file's preview.
 */
export function assignImages(
  rows: readonly BatchRow[],
  files: readonly File[],
  preview: (file: File) => string,
): Assignment {
  let next = 0;
  const out = rows.map((row) => {
    if (next >= files.length || row.imageUrls.length > 0 || row._localImage) return row;
    return withLocalImage(row, files[next++]!, preview);
  });
  return { rows: out, attached: next, left: files.length - next };
}

/** The row with a local image in place of any address it had; it waits to be sent again. */
export function withLocalImage(row: BatchRow, file: File, preview: (file: File) => string): BatchRow {
  return {
    ...row,
    _status: "pending",
    _error: undefined,
    _localImage: file,
    _localImagePreview: preview(file),
    _remoteImageUrl: undefined,
    _imageLost: undefined,
    imageUrls: [],
  };
}
