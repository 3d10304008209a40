import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { api } from "@/lib/api";
import { createQueryClient } from "@/lib/query-client";
import type { CostEstimateRow } from "@/lib/types";
import { CostEstimate } from "./cost-estimate";

const client = createQueryClient();
const view = (rows: CostEstimateRow[], total = false) => (
  <QueryClientProvider client={client}>
    <CostEstimate rows={rows} total={total} />
  </QueryClientProvider>
);
const row = (duration: number) => ({ provider: "veo3m", model: "veo3.1-fast", duration });
// Lets the pause in typing pass, then the request it starts and its answer.
const settle = async () => {
  await act(() => vi.advanceTimersByTimeAsync(400));
  await act(() => vi.advanceTimersByTimeAsync(10));
};

describe("CostEstimate", () => {
  beforeEach(() => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    client.clear();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("shows nothing while no model has a price, and asks for no estimate", async () => {
    vi.spyOn(api, "getCostSettings").mockResolvedValue({ unit: "元", dailyBudget: null, prices: {} });
    const estimate = vi.spyOn(api, "estimateCosts");
    render(view([row(8)]));
    await settle();
    expect(screen.queryByTestId("cost-estimate")).toBeNull();
    expect(estimate).not.toHaveBeenCalled();
  });

  it("asks once the duration rests, keeping the last figure meanwhile", async () => {
    vi.spyOn(api, "getCostSettings").mockResolvedValue({ unit: "元", dailyBudget: null, prices: { veo3m: { x: 1 } } });
    const estimate = vi.spyOn(api, "estimateCosts").mockImplementation(async (rows) => ({
      unit: "元",
      rows: rows.map((r) => ({ cost: r.duration! * 0.5 })),
      total: 0,
      unknown: 0,
    }));
    const { rerender } = render(view([row(8)]));
    await settle();
    expect(screen.getByTestId("cost-estimate").textContent).toBe("预计费用4 元");
    // "1", "12", "120" typed one after another.
    for (const d of [1, 12, 120]) {
      rerender(view([row(d)]));
      await act(() => vi.advanceTimersByTimeAsync(100));
      expect(screen.getByTestId("cost-estimate").textContent).toBe("预计费用4 元");
    }
    await settle();
    expect(screen.getByTestId("cost-estimate").textContent).toBe("预计费用60 元");
    expect(estimate.mock.calls.map(([rows]) => rows[0]!.duration)).toEqual([8, 120]);
  });

  it("totals a batch and counts its rows of unknown price apart", async () => {
    vi.spyOn(api, "getCostSettings").mockResolvedValue({ unit: "元", dailyBudget: null, prices: { veo3m: { x: 1 } } });
    vi.spyOn(api, "estimateCosts").mockImplementation(async (rows) => ({
      unit: "元",
      rows: rows.map((r) => ({ cost: r.model === "priced" ? 2 : null })),
      total: 0,
      unknown: 0,
    }));
    const priced = { provider: "veo3m", model: "priced", duration: 8 };
    const unknown = { provider: "veo3m", model: "other", duration: 8 };
    render(view([priced, unknown, priced, unknown, unknown], true));
    await settle();
    expect(screen.getByTestId("cost-estimate").textContent).toBe("预计总费用4 元· 3 个价格未知");
  });
});
