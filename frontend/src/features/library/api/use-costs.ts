import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import { useSettledValue } from "@/hooks/use-settled-value";
import { api } from "@/lib/api";
import { costKeys } from "@/lib/query-keys";
import type { CostEstimateRow } from "@/lib/types";
import { estimateView, groupEstimateRows, noPrices, type EstimateView } from "../lib/estimate";

// A duration typed digit by digit is asked for once it rests.
const SETTLE_MS = 300;

export function useSpend(enabled = true) {
  return useQuery({ queryKey: costKeys.spend(), queryFn: api.getSpend, enabled, refetchInterval: 60_000 });
}

/**
 * What the rows would cost, or undefined while nothing is known yet, or when no model has a price
 * at all (then every row would only read "unknown"). The last answer stays shown while the next
 * one is asked for.
 */
/** The view of an answer, with the number of tasks it was asked for. */
export type TasksEstimate = EstimateView & { tasks: number };

export function useCostEstimate(rows: readonly CostEstimateRow[]): TasksEstimate | undefined {
  const settings = useQuery({ queryKey: costKeys.settings(), queryFn: api.getCostSettings, staleTime: 60_000 });
  // Compared as text: the pages build a new list at every render, the same rows or not.
  const key = useSettledValue(JSON.stringify(groupEstimateRows(rows)), SETTLE_MS);
  const groups = useMemo(() => JSON.parse(key) as ReturnType<typeof groupEstimateRows>, [key]);
  const priced = !!settings.data && !noPrices(settings.data.prices);
  const estimate = useQuery({
    queryKey: costKeys.estimate(groups),
    queryFn: async () => ({ answer: await api.estimateCosts(groups.rows), counts: groups.counts }),
    enabled: priced && groups.rows.length > 0,
    placeholderData: keepPreviousData,
  });
  if (!priced || groups.rows.length === 0 || !estimate.data) return undefined;
  // A kept answer is shown with the counts it was asked with, and named by them.
  const { answer, counts } = estimate.data;
  return { ...estimateView(answer, counts), tasks: counts.reduce((sum, n) => sum + n, 0) };
}
