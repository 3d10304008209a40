import { memo } from "react";
import { t } from "@/i18n";
import { useLanguage } from "@/stores/language";
import { useRowWindow } from "../hooks/use-row-window";
import { styleLabel } from "../lib/options";
import type { BatchRow } from "../lib/row";
import { ImageCell } from "./image-cell";
import { RowActions, type RowHandlers } from "./row-actions";
import { RowReason, rowReason } from "./row-reason";
import { RowStatusBadge } from "./row-status-badge";

/** Every row is this tall, so the table draws only the rows in view. */
export const ROW_HEIGHT = 56;
export const VIEW_HEIGHT = 400;
const HEADER_HEIGHT = 40;

interface BatchTableProps extends RowHandlers {
  rows: readonly BatchRow[];
}

/** The rows as a table with one column per field, for windows from 768 px up. */
export function BatchTable({ rows, problemOf, ...handlers }: BatchTableProps) {
  const { first, last, onScroll } = useRowWindow(rows.length, ROW_HEIGHT, VIEW_HEIGHT, HEADER_HEIGHT);
  const COLUMNS = t.batch.columns;

  return (
    <div
      className="max-h-[400px] overflow-auto rounded-xl border border-border [contain:content]"
      onScroll={onScroll}
      data-testid="batch-table"
    >
      <table className="w-full min-w-[760px] table-fixed border-collapse text-sm">
        <colgroup>
          <col className="w-12" />
          <col />
          <col className="w-28" />
          <col className="w-16" />
          <col className="w-16" />
          <col className="w-24" />
          <col className="w-16" />
          <col className="w-24" />
          <col className="w-24" />
        </colgroup>
        <thead className="sticky top-0 z-10 bg-card-strong">
          <tr className="h-10 border-b border-border text-left text-xs text-muted-foreground">
            <th className="px-3 font-medium">{COLUMNS.index}</th>
            <th className="px-3 font-medium">{COLUMNS.prompt}</th>
            <th className="px-3 font-medium">{t.batch.modelLabel}</th>
            <th className="px-3 font-medium">{COLUMNS.duration}</th>
            <th className="px-3 font-medium">{COLUMNS.ratio}</th>
            <th className="px-3 font-medium">{COLUMNS.style}</th>
            <th className="px-3 font-medium">{COLUMNS.image}</th>
            <th className="px-3 font-medium">{COLUMNS.status}</th>
            <th className="px-3 text-right font-medium">{COLUMNS.actions}</th>
          </tr>
        </thead>
        <tbody>
          {first > 0 && <tr aria-hidden style={{ height: first * ROW_HEIGHT }} />}
          {rows.slice(first, last).map((row, i) => (
            <Row key={row._id} row={row} index={first + i} problem={problemOf(row)} {...handlers} />
          ))}
          {last < rows.length && <tr aria-hidden style={{ height: (rows.length - last) * ROW_HEIGHT }} />}
        </tbody>
      </table>
    </div>
  );
}

interface RowProps extends Omit<RowHandlers, "problemOf"> {
  row: BatchRow;
  index: number;
  problem: string | undefined;
}

const Row = memo(function Row({ row, index, problem, busy, onEdit, onDelete, onImage }: RowProps) {
  useLanguage();
  const reason = rowReason(row, problem);
  return (
    <tr
      style={{ height: ROW_HEIGHT }}
      className="border-b border-border/60 transition-colors last:border-0 hover:bg-gold-400/5"
      data-row-id={row._id}
    >
      <td className="px-3 text-muted-foreground tabular-nums">{index + 1}</td>
      <td className="px-3">
        {row.prompt ? (
          <p className="truncate" title={row.prompt}>
            {row.prompt}
          </p>
        ) : (
          <p className="text-muted-foreground italic">{t.batch.unfilled}</p>
        )}
        <RowReason text={reason} />
      </td>
      <td className="truncate px-3 text-xs" title={`${row.provider} · ${row.model}`}>
        {row.model}
      </td>
      <td className="px-3 tabular-nums">{t.batch.seconds(row.duration)}</td>
      <td className="px-3 tabular-nums">{row.aspectRatio}</td>
      <td className="truncate px-3">{styleLabel(row.style)}</td>
      <td className="px-3">
        <ImageCell row={row} disabled={busy} onFile={onImage} />
      </td>
      <td className="px-3">
        <RowStatusBadge row={row} problem={problem} />
      </td>
      <td className="px-3">
        <RowActions row={row} busy={busy} onEdit={onEdit} onDelete={onDelete} />
      </td>
    </tr>
  );
});
