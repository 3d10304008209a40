import { Calculator } from "lucide-react";
import { t } from "@/i18n";
import type { CostEstimateRow } from "@/lib/types";
import { cn } from "@/lib/utils";
import { useCostEstimate } from "../api/use-costs";

interface CostEstimateProps {
  rows: readonly CostEstimateRow[];
  /** Named as a total even for one row; several rows always are. */
  total?: boolean;
  className?: string;
}

/** What the rows are expected to cost; nothing while no model has a price. */
export function CostEstimate({ rows, total = false, className }: CostEstimateProps) {
  const view = useCostEstimate(rows);
  if (!view) return null;
  return (
    <p
      className={cn("flex flex-wrap items-center gap-x-2 gap-y-1 text-xs text-muted-foreground", className)}
      data-testid="cost-estimate"
      aria-live="polite"
    >
      <Calculator className="size-3.5 shrink-0 text-gold-400" />
      <span>{total || view.tasks > 1 ? t.cost.estimateTotal : t.cost.estimate}</span>
      <span className="font-medium tabular-nums text-foreground">{view.amount}</span>
      {view.unknownNote && <span>· {view.unknownNote}</span>}
    </p>
  );
}
