import { t } from "@/i18n";
import type { Spend } from "@/lib/types";

export const money = (n: number) => (Math.round(n * 100) / 100).toString();

interface Counted {
  cost: number;
  tasks: number;
  unknown: number;
}

/** A spend figure; where no task's price was known the sum says nothing, so it is not shown as 0. */
export function spendAmount({ cost, tasks, unknown }: Counted, unit: string): string {
  if (tasks > 0 && unknown >= tasks) return t.cost.unknown;
  return t.cost.amount(money(cost), unit);
}

/** The line under a period for the tasks left out of its sum; none when every price was known. */
export function unknownLine({ tasks, unknown }: Counted): string | undefined {
  if (unknown <= 0) return undefined;
  return unknown >= tasks ? t.cost.unknownCount(unknown) : t.cost.tasksUnknown(unknown);
}

/**
 * Where the day stands against the budget: what every key has spent today, as the queue counts
 * it. None without a budget, or while the spend is not known.
 */
export function budgetLine({ dailyBudget, spentTodayAllKeys, unit }: Spend): string | undefined {
  if (dailyBudget === null || spentTodayAllKeys === undefined) return undefined;
  return t.cost.budgetLine(t.cost.amount(money(spentTodayAllKeys), unit), t.cost.amount(money(dailyBudget), unit));
}
