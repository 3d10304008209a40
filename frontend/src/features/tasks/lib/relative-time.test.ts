import { describe, expect, it } from "vitest";
import { relativeTime } from "./relative-time";

const now = new Date("2025-06-15T12:00:00Z");
const ago = (seconds: number) => new Date(now.getTime() - seconds * 1000).toISOString();
const MIN = 60;
const DAY = 24 * 60 * MIN;

describe("relativeTime", () => {
  it.each([
    ["20 s", ago(20), "不到 1 分钟前"],
    ["30 s rounds up to a minute", ago(30), "1 分钟前"],
    ["44 min", ago(44 * MIN), "44 分钟前"],
    ["50 min", ago(50 * MIN), "大约 1 小时前"],
    ["5 h", ago(5 * 60 * MIN), "大约 5 小时前"],
    ["30 h", ago(30 * 60 * MIN), "1 天前"],
    ["3 days", ago(3 * DAY), "3 天前"],
    ["45 days", ago(45 * DAY), "大约 2 个月前"],
    ["5 months", "2025-01-10T12:00:00Z", "5 个月前"],
    ["13 months", "2024-05-10T12:00:00Z", "大约 1 年前"],
    ["1 year 6 months", "2023-12-10T12:00:00Z", "超过 1 年前"],
    ["1 year 10 months", "2023-08-10T12:00:00Z", "将近 2 年前"],
    ["2 h ahead", new Date(now.getTime() + 2 * 60 * MIN * 1000).toISOString(), "大约 2 小时内"],
  ])("%s → %s", (_, time, words) => {
    expect(relativeTime(time, now)).toBe(words);
  });

  it.each([undefined, "", "not a time"])("is empty for an unreadable time (%s)", (time) => {
    expect(relativeTime(time, now)).toBe("");
  });
});
