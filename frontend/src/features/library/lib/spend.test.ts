import { describe, expect, it } from "vitest";
import { budgetLine, spendAmount, unknownLine } from "./spend";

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

describe("budgetLine", () => {
  const period = { cost: 0, tasks: 0, unknown: 0, providers: [] };
  const spend = { unit: "元", today: period, month: period, total: period };

  it("says what every key spent today against the budget, and nothing without a budget", () => {
    expect(budgetLine({ ...spend, dailyBudget: 50, spentTodayAllKeys: 49.999 })).toBe("今日 50 元 / 预算 50 元");
    expect(budgetLine({ ...spend, dailyBudget: null })).toBeUndefined();
    expect(budgetLine({ ...spend, dailyBudget: 5 })).toBeUndefined();
  });
});
