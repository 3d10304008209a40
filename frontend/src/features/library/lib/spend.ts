import { t } from "@/i18n";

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
