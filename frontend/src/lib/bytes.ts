const UNITS = ["B", "KB", "MB", "GB", "TB"];

/** A size as people read it: 1 decimal from KB up, in powers of 1024. */
export function formatBytes(bytes: number): string {
  let value = Math.max(0, bytes);
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  return unit === 0 ? `${value} B` : `${value.toFixed(1)} ${UNITS[unit]}`;
}

export const GIB = 1024 ** 3;
