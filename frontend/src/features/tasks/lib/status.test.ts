import { describe, expect, it } from "vitest";
import { statusDisplay } from "./status";
import { taskProgress } from "./task-view";

describe("statusDisplay", () => {
  it.each([
    ["pending", "等待中", "grey", true],
    ["submitted", "已提交", "blue", true],
    ["processing", "处理中", "yellow", true],
    ["completed", "已完成", "green", false],
    ["failed", "失败", "red", false],
    ["cancelled", "已取消", "grey", false],
    ["paused", "等待中", "grey", true],
    [undefined, "等待中", "grey", true],
    ["toString", "等待中", "grey", true],
  ])("%s → %s", (status, label, tone, inFlight) => {
    expect(statusDisplay(status)).toMatchObject({ label, tone, inFlight });
  });
});

describe("taskProgress", () => {
  it.each([
    [42, 42],
    [undefined, 0],
    [null, 0],
    ["37", 37],
    [150, 100],
    [-3, 0],
    [12.6, 13],
  ])("%s → %s", (progress, shown) => {
    expect(taskProgress({ progress: progress as number })).toBe(shown);
  });
});
