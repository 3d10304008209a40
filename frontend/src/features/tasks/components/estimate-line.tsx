import { Hourglass } from "lucide-react";
import { memo } from "react";
import type { Task } from "@/lib/types";
import { cn } from "@/lib/utils";
import { useEstimate } from "../api/get-estimates";
import { useMinuteNow } from "../hooks/use-minute-now";
import { remainingText } from "../lib/remaining";

interface EstimateLineProps {
  /** Names, not the records: a live update brings new record objects with the same names. */
  provider?: string;
  model?: string;
  createdAt: Task["createdAt"];
  className?: string;
}

/** Redrawn by the minute clock and the estimates only, not by each progress update of the task. */
export const EstimateLine = memo(function EstimateLine({ provider, model, createdAt, className }: EstimateLineProps) {
  const median = useEstimate(provider, model);
  const now = useMinuteNow();
  const text = remainingText(median, createdAt, now);
  if (!text) return null;
  return (
    <span data-testid="estimate" className={cn("inline-flex items-center gap-1 text-gold-400", className)}>
      <Hourglass className="size-3 shrink-0" />
      {text}
    </span>
  );
});
