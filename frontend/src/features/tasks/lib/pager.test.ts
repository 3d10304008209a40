import { describe, expect, it } from "vitest";
import { pageCount, pageSpan, pagerItems } from "./pager";

describe("pagerItems", () => {
  it.each([
    ["80 tasks by 10, page 1", 1, pageCount(80, 10), [1, 2, 3, 4, 5, "gap", 8]],
    ["80 tasks by 10, page 3", 3, 8, [1, 2, 3, 4, 5, "gap", 8]],
    ["80 tasks by 10, page 8", 8, 8, [1, "gap", 4, 5, 6, 7, 8]],
    ["80 tasks by 10, page 6", 6, 8, [1, "gap", 4, 5, 6, 7, 8]],
    ["page 5 of 10", 5, 10, [1, "gap", 4, 5, 6, "gap", 10]],
    ["page 4 of 8", 4, 8, [1, "gap", 3, 4, 5, "gap", 8]],
    ["7 pages", 4, 7, [1, 2, 3, 4, 5, 6, 7]],
    ["one page", 1, 1, [1]],
  ])("%s", (_, current, pages, items) => {
    expect(pagerItems(current, pages)).toEqual(items);
  });
});

describe("pageSpan and pageCount", () => {
  it("26 tasks by 25: two pages, 1-25 then 26-26", () => {
    expect(pageCount(26, 25)).toBe(2);
    expect(pageSpan(1, 25, 26)).toEqual({ first: 1, last: 25 });
    expect(pageSpan(2, 25, 26)).toEqual({ first: 26, last: 26 });
  });

  it("25 tasks by 25 fit on one page; an empty list still has one", () => {
    expect(pageCount(25, 25)).toBe(1);
    expect(pageCount(0, 25)).toBe(1);
  });
});
