import { cn } from "@/lib/utils";
import type { BatchRow } from "../lib/row";

/** The text that says what is wrong with a row: its channel's objection, else the failure of its last run. */
export function rowReason(row: BatchRow, problem: string | undefined): string | undefined {
  if (row._status === "error") return row._error;
  if (row._status === "pending") return problem;
  return undefined;
}

/** The reason in the row itself, where touch and keyboard users see it too. */
export function RowReason({ text, className }: { text: string | undefined; className?: string }) {
  if (!text) return null;
  return (
    <p
      className={cn("truncate text-xs text-red-600 dark:text-red-400", className)}
      title={text}
      data-testid="row-reason"
    >
      {text}
    </p>
  );
}
