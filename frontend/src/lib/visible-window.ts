/** Extra rows drawn above and below the view, so fast scrolling shows no gap. */
export const OVERSCAN = 8;

/** The rows [first, last) to draw for a scroll position, with rows of one fixed height. */
export function visibleWindow(count: number, scrollTop: number, viewHeight: number, rowHeight: number) {
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - OVERSCAN);
  const last = Math.min(count, Math.ceil((scrollTop + viewHeight) / rowHeight) + OVERSCAN);
  return { first, last };
}
