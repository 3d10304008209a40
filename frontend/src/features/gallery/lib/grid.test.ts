import { describe, expect, it } from "vitest";
import { gridLayout } from "./grid";

describe("gridLayout", () => {
  it.each([
    [200, 1],
    [452, 2],
    [1200, 5],
  ])("a %i px grid has %i columns that fill it", (width, columns) => {
    const g = gridLayout(width);
    expect(g.columns).toBe(columns);
    expect(g.tile * g.columns + 12 * (g.columns - 1)).toBeCloseTo(width);
  });
});
