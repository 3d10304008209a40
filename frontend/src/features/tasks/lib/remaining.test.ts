import { describe, expect, it } from "vitest";
import { remainingText } from "./remaining";

const NOW = Date.parse("2026-01-10T08:00:00Z");
const ago = (seconds: number) => new Date(NOW - seconds * 1000).toISOString();

describe("remainingText", () => {
  it.each([
    // median, elapsed, words
    [180, 0, "预计还需 约 3 分钟"],
    [180, 45, "预计还需 约 2 分钟"], // 135 s rounds to 2 minutes
    [180, 100, "预计还需 约 1 分钟"],
    [180, 125, "预计还需 不到 1 分钟"],
    [3600, 0, "预计还需 约 1 小时"],
    [7200, 1800, "预计还需 约 2 小时"], // 90 minutes rounds up
    [180, 180, "即将完成"],
    [180, 360, "即将完成"],
    [180, 361, "已超出预计时间"],
    [20, 80, "即将完成"], // a short estimate still gets a minute of grace
    [20, 81, "已超出预计时间"],
  ])("median %d s, %d s in: %s", (median, elapsed, words) => {
    expect(remainingText(median, ago(elapsed), NOW)).toBe(words);
  });

  it("says nothing without an estimate or a readable time", () => {
    expect(remainingText(undefined, ago(0), NOW)).toBeUndefined();
    expect(remainingText(180, undefined, NOW)).toBeUndefined();
    expect(remainingText(180, "not a time", NOW)).toBeUndefined();
  });

  it("counts a submission time in the future as just submitted", () => {
    expect(remainingText(180, new Date(NOW + 60_000).toISOString(), NOW)).toBe("预计还需 约 3 分钟");
  });
});
