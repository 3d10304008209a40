import { useState, type UIEvent } from "react";
import { visibleWindow } from "@/lib/visible-window";

/** Rows advance in steps of this many, so a steady scroll renders every few frames, not every frame. */
const STEP = 4;

/**
 * The rows [first, last) a scroll box of `viewHeight` px shows when every row is `rowHeight` px tall
 * and `headOffset` px of other content sit above the first row.
 */
export function useRowWindow(count: number, rowHeight: number, viewHeight: number, headOffset = 0) {
  // Only the first drawn row is kept: scrolling within the drawn rows costs no render.
  const [start, setStart] = useState(0);
  const { first, last } = visibleWindow(count, start * rowHeight, viewHeight, rowHeight);
  const onScroll = (e: UIEvent<HTMLElement>) => {
    const top = Math.max(0, e.currentTarget.scrollTop - headOffset);
    setStart(Math.floor(top / rowHeight / STEP) * STEP);
  };
  return { first, last, onScroll };
}
