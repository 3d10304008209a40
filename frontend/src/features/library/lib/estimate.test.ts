import { describe, expect, it } from "vitest";
import { estimateView, groupEstimateRows, noPrices } from "./estimate";

describe("groupEstimateRows", () => {
  it("asks once for rows of the same provider, model and duration, counting them", () => {
    const a = { provider: "veo3m", model: "fast", duration: 8 };
    const groups = groupEstimateRows([a, { ...a }, { ...a, duration: 10 }, { provider: "img", model: "g" }, a]);
    expect(groups.rows).toEqual([a, { ...a, duration: 10 }, { provider: "img", model: "g" }]);
    expect(groups.counts).toEqual([3, 1, 1]);
  });
});

describe("estimateView", () => {
  const answer = (unit: string, ...costs: (number | null)[]) => ({
    unit,
    rows: costs.map((cost) => ({ cost })),
    total: 0,
    unknown: 0,
  });

  it.each([
    ["one known price", answer("元", 1.5), [1], { amount: "1.5 元" }],
    ["no unit named", answer("", 2), [1], { amount: "2" }],
    ["rows counted and rounded", answer("元", 0.1, 0.2), [3, 2], { amount: "0.7 元" }],
    ["one unknown row", answer("元", null), [1], { amount: "价格未知" }],
    ["unknown rows apart", answer("元", 2, null), [2, 3], { amount: "4 元", unknownNote: "3 个价格未知" }],
    ["a free model is known, not unknown", answer("元", 0), [4], { amount: "0 元" }],
  ])("%s", (_, estimate, counts, view) => expect(estimateView(estimate, counts)).toEqual(view));
});

describe("noPrices", () => {
  it("is true only while no model of any provider has a price", () => {
    expect(noPrices({})).toBe(true);
    expect(noPrices({ veo3m: {} })).toBe(true);
    expect(noPrices({ veo3m: {}, img: { g: 0 } })).toBe(false);
  });
});
