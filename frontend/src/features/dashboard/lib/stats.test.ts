import { describe, expect, it } from "vitest";
import { rates, toCounts } from "./stats";

describe("dashboard rates", () => {
  it.each([
    [
      { total: 7, completed: 3, downloaded: 2 },
      { completion: 43, download: 67 },
    ],
    [{ total: 0 }, { completion: 0, download: 0 }],
    [
      { total: 5, completed: 0 },
      { completion: 0, download: 0 },
    ],
    [
      { total: 8, completed: 1, downloaded: 1 },
      { completion: 13, download: 100 },
    ],
  ])("%j gives %j", (stats, expected) => {
    expect(rates(toCounts(stats))).toEqual(expected);
  });

  it("counts a missing member as 0", () => {
    expect(toCounts({ total: 2 })).toEqual({
      total: 2,
      pending: 0,
      processing: 0,
      completed: 0,
      failed: 0,
      cancelled: 0,
      downloaded: 0,
    });
  });
});
