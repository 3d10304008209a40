import { memo } from "react";
import { Badge } from "@/components/ui/badge";
import { t } from "@/i18n";
import { cn } from "@/lib/utils";
import { useLanguage } from "@/stores/language";
import { useRowWindow } from "../hooks/use-row-window";
import { styleLabel } from "../lib/options";
import type { BatchRow } from "../lib/row";
import { VIEW_HEIGHT } from "./batch-table";
import { ImageCell } from "./image-cell";
import { RowActions, type RowHandlers } from "./row-actions";
import { RowReason, rowReason } from "./row-reason";
import { RowStatusBadge } from "./row-status-badge";

/** Every card is this tall, so the list draws only the cards in view. */
export const CARD_HEIGHT = 104;

interface BatchCardsProps extends RowHandlers {
  rows: readonly BatchRow[];
}

/** The rows as compact cards, for windows too narrow for the table's columns. */
export function BatchCards({ rows, problemOf, ...handlers }: BatchCardsProps) {
  const { first, last, onScroll } = useRowWindow(rows.length, CARD_HEIGHT, VIEW_HEIGHT);

  return (
    <div
      className="max-h-[400px] overflow-y-auto rounded-xl border border-border [contain:content]"
      onScroll={onScroll}
      data-testid="batch-table"
    >
      <ul style={{ paddingTop: first * CARD_HEIGHT, paddingBottom: (rows.length - last) * CARD_HEIGHT }}>
        {rows.slice(first, last).map((row, i) => (
          <Card key={row._id} row={row} index={first + i} problem={problemOf(row)} {...handlers} />
        ))}
      </ul>
    </div>
  );
}

interface CardProps extends Omit<RowHandlers, "problemOf"> {
  row: BatchRow;
  index: number;
  problem: string | undefined;
}

const Card = memo(function Card({ row, index, problem, busy, onEdit, onDelete, onImage }: CardProps) {
  useLanguage();
  const reason = rowReason(row, problem);
  return (
    <li
      style={{ height: CARD_HEIGHT }}
      className="flex gap-3 border-b border-border/60 p-3 last:border-0"
      data-row-id={row._id}
    >
      <div className="flex shrink-0 flex-col items-center gap-1.5">
        <ImageCell row={row} disabled={busy} onFile={onImage} />
        <span className="text-xs text-muted-foreground tabular-nums">#{index + 1}</span>
      </div>
      <div className="flex min-w-0 flex-1 flex-col justify-between">
        <div className="flex items-start gap-2">
          <div className="min-w-0 flex-1">
            {row.prompt ? (
              <p
                className={cn("min-w-0 text-sm leading-5 wrap-anywhere", reason ? "line-clamp-1" : "line-clamp-2")}
                title={row.prompt}
              >
                {row.prompt}
              </p>
            ) : (
              <p className="text-sm leading-5 text-muted-foreground italic">{t.batch.unfilled}</p>
            )}
            <RowReason text={reason} className="leading-5" />
          </div>
          <RowStatusBadge row={row} problem={problem} />
        </div>
        <div className="flex items-center gap-1.5">
          <div className="flex min-w-0 flex-1 gap-1 overflow-hidden">
            <Badge tone="outline" className="max-w-24 shrink-0 truncate" title={`${row.provider} · ${row.model}`}>
              {row.model}
            </Badge>
            <Badge tone="outline" className="tabular-nums">
              {t.batch.seconds(row.duration)}
            </Badge>
            <Badge tone="outline" className="tabular-nums">
              {row.aspectRatio}
            </Badge>
            <Badge tone="outline" className="min-w-0 shrink truncate">
              {styleLabel(row.style)}
            </Badge>
          </div>
          <RowActions row={row} busy={busy} onEdit={onEdit} onDelete={onDelete} />
        </div>
      </div>
    </li>
  );
});
