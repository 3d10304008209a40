export type PagerItem = number | "gap";

/** The page buttons for page `current` of `pages`: at most seven, with gaps where pages are left out. */
export function pagerItems(current: number, pages: number): PagerItem[] {
  const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);
  if (pages <= 7) return range(1, pages);
  if (current <= 3) return [...range(1, 5), "gap", pages];
  if (current >= pages - 2) return [1, "gap", ...range(pages - 4, pages)];
  return [1, "gap", current - 1, current, current + 1, "gap", pages];
}

export const pageCount = (total: number, size: number) => Math.max(1, Math.ceil(total / size));

/** First and last position shown on a page, counted from 1. */
export function pageSpan(page: number, size: number, total: number) {
  return { first: (page - 1) * size + 1, last: Math.min(page * size, total) };
}
