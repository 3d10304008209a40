/** Tiles are at least this wide; the columns share what is left over. */
export const MIN_TILE = 220;
export const GAP = 12;
/** The tile's picture is 16:9; the line under it adds this much. */
export const CAPTION = 40;

/** Columns, tile width and row height for a grid `width` px wide. */
export function gridLayout(width: number) {
  const columns = Math.max(1, Math.floor((width + GAP) / (MIN_TILE + GAP)));
  const tile = (width - GAP * (columns - 1)) / columns;
  return { columns, tile, rowHeight: Math.round((tile * 9) / 16 + CAPTION + GAP) };
}
