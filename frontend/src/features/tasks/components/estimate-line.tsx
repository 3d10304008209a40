import { Hourglass } from "lucide-react";
import { memo } from "react";
import type { Task } from "@/lib/types";
import { cn } from "@/lib/utils";
import { useEstimate } from "../api/get-estimates";
import { useMinuteNow } from "../hooks/use-minute-now";
import { remainingText } from "../lib/remaining";

/** The remaining-time words of an in-flight task, or undefined when there is no estimate. */
export function useRemainingText(task: Pick<Task, "provider" | "model" | "createdAt">) {
  const median = useEstimate(task.provider?.name, task.model?.name);
  const now = useMinuteNow();
  return remainingText(median, task.createdAt, now);
}

interface EstimateLineProps {
  provider?: Task["provider"];
  model?: Task["model"];
  createdAt: string;
  className?: string;
}

/** Redrawn by the minute clock and the estimates only, not by each progress update of the task. */
export const EstimateLine = memo(function EstimateLine({ provider, model, createdAt, className }: EstimateLineProps) {
  const text = useRemainingText({ provider, model, createdAt });
  if (!text) return null;
  return (
    <span data-testid="estimate" className={cn("inline-flex items-center gap-1 text-gold-400", className)}>
      <Hourglass className="size-3 shrink-0" />
      {text}
    </span>
  );
});
