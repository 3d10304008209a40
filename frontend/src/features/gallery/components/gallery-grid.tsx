import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { Task } from "@/lib/types";
import { OVERSCAN } from "@/lib/visible-window";
import { GAP, gridLayout } from "../lib/grid";
import { GalleryTile } from "./gallery-tile";

interface GridProps {
  tasks: Task[];
  hasMore: boolean;
  onMore: () => void;
  onOpen: (index: number) => void;
}

/** Rows scrolled past in steps of this many, so a steady scroll renders every few rows. */
const STEP = 2;

/**
 * The works as a grid that scrolls with the page; only the rows near the view are drawn, and
 * coming near the end of what is loaded asks for more.
 */
export function GalleryGrid({ tasks, hasMore, onMore, onOpen }: GridProps) {
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  const [view, setView] = useState({ start: 0, height: 800 });

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const observer = new ResizeObserver(([entry]) => entry && setWidth(entry.contentRect.width));
    observer.observe(el);
    setWidth(el.getBoundingClientRect().width);
    return () => observer.disconnect();
  }, []);

  const { columns, tile, rowHeight } = gridLayout(width || 1);
  const rows = Math.ceil(tasks.length / columns);

  useEffect(() => {
    const measure = () => {
      const el = box.current;
      if (!el) return;
      const top = Math.max(0, -el.getBoundingClientRect().top);
      const start = Math.floor(top / rowHeight / STEP) * STEP;
      setView((v) =>
        v.start === start && v.height === window.innerHeight ? v : { start, height: window.innerHeight },
      );
    };
    measure();
    window.addEventListener("scroll", measure, { passive: true });
    window.addEventListener("resize", measure);
    return () => {
      window.removeEventListener("scroll", measure);
      window.removeEventListener("resize", measure);
    };
  }, [rowHeight]);

  const first = Math.max(0, view.start - OVERSCAN / 2);
  const last = Math.min(rows, view.start + Math.ceil(view.height / rowHeight) + STEP + OVERSCAN / 2);

  useEffect(() => {
    if (hasMore && last >= rows - OVERSCAN) onMore();
  }, [hasMore, last, rows, onMore]);

  const drawn = [];
  for (let r = first; r < last; r++) {
    for (let c = 0; c < columns; c++) {
      const index = r * columns + c;
      const task = tasks[index];
      if (!task) break;
      drawn.push(
        <div key={task.id} className="absolute" style={{ top: r * rowHeight, left: c * (tile + GAP), width: tile }}>
          <GalleryTile task={task} index={index} onOpen={onOpen} />
        </div>,
      );
    }
  }

  return (
    <div ref={box} className="relative w-full" style={{ height: rows * rowHeight }} data-gallery-rows={rows}>
      {width > 0 && drawn}
    </div>
  );
}
