import { t } from "@/i18n";
import type { CostEstimate, CostEstimateRow, ModelPrices } from "@/lib/types";
import { money } from "./spend";

/** Rows that cost the same asked once each, with how many rows each stands for. */
export interface EstimateGroups {
  rows: CostEstimateRow[];
  counts: number[];
}

/** A batch of thousands of rows holds a handful of provider, model and duration choices. */
export function groupEstimateRows(rows: readonly CostEstimateRow[]): EstimateGroups {
  const at = new Map<string, number>();
  const groups: EstimateGroups = { rows: [], counts: [] };
  for (const row of rows) {
    const key = JSON.stringify([row.provider, row.model, row.duration ?? null]);
    const i = at.get(key);
    if (i === undefined) {
      at.set(key, groups.rows.length);
      groups.rows.push(row);
      groups.counts.push(1);
    } else {
      groups.counts[i]! += 1;
    }
  }
  return groups;
}

export interface EstimateView {
  amount: string;
  /** The rows left out of the amount for their unknown price; absent when every price is known. */
  unknownNote?: string;
}

/** What the page says of the grouped rows' estimate: their total, and the rows of unknown price apart. */
export function estimateView(estimate: CostEstimate, counts: readonly number[]): EstimateView {
  let total = 0;
  let known = 0;
  let unknown = 0;
  estimate.rows.forEach((row, i) => {
    const n = counts[i] ?? 1;
    if (row.cost === null) unknown += n;
    else {
      total += row.cost * n;
      known += n;
    }
  });
  const amount = known === 0 && unknown > 0 ? t.cost.unknown : t.cost.amount(money(total), estimate.unit);
  return known > 0 && unknown > 0 ? { amount, unknownNote: t.cost.unknownCount(unknown) } : { amount };
}

/** No model has a price: an estimate could only say "unknown", so none is shown. */
export const noPrices = (prices: ModelPrices | null | undefined) =>
  Object.values(prices ?? {}).every((m) => Object.keys(m ?? {}).length === 0);
