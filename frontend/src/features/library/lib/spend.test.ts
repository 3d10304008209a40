import { describe, expect, it } from "vitest";
import { spendAmount, unknownLine } from "./spend";

describe("spend figures", () => {
  it.each([
    { row: { cost: 12.345, tasks: 3, unknown: 0 }, amount: "12.35 元", line: undefined },
    { row: { cost: 4, tasks: 3, unknown: 1 }, amount: "4 元", line: "另有 1 个任务价格未知" },
    // Every price unknown: no 0 that reads as free.
    { row: { cost: 0, tasks: 2, unknown: 2 }, amount: "价格未知", line: "2 个价格未知" },
    { row: { cost: 0, tasks: 0, unknown: 0 }, amount: "0 元", line: undefined },
  ])("$row.tasks tasks, $row.unknown unknown", ({ row, amount, line }) => {
    expect(spendAmount(row, "元")).toBe(amount);
    expect(unknownLine(row)).toBe(line);
  });
});
