import { Wallet } from "lucide-react";
import { t } from "@/i18n";
import { useSpend } from "../api/use-costs";
import { budgetLine } from "../lib/spend";

/** Said on the queue bar while the daily budget holds the queue: why, how it resumes, and where the day stands. */
export function BudgetNotice() {
  const spend = useSpend();
  const line = spend.data && budgetLine(spend.data);
  return (
    <div
      role="status"
      data-testid="budget-notice"
      className="flex items-start gap-2 rounded-xl border border-yellow-500/30 bg-yellow-500/10 px-3 py-2 text-sm"
    >
      <Wallet className="mt-0.5 size-4 shrink-0 text-yellow-600 dark:text-yellow-400" />
      <div className="min-w-0 space-y-0.5">
        <p className="font-medium text-yellow-700 dark:text-yellow-300">{t.cost.budgetReached}</p>
        <p className="text-xs text-muted-foreground">{t.cost.budgetReachedHint}</p>
        {line && (
          <p className="text-xs tabular-nums text-foreground" data-testid="budget-line">
            {line}
          </p>
        )}
      </div>
    </div>
  );
}
