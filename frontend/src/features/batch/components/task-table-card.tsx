import { ListTodo, Plus, RotateCcw, Trash2 } from "lucide-react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { t } from "@/i18n";
import { countRows, type BatchRow } from "../lib/row";
import { BatchRows } from "./batch-rows";

interface TaskTableCardProps {
  rows: readonly BatchRow[];
  busy: boolean;
  onAdd: () => void;
  onRetry: () => void;
  onClear: () => void;
  onEdit: (row: BatchRow) => void;
  onDelete: (id: string) => void;
  onImage: (id: string, file: File) => void;
  problemOf: (row: BatchRow) => string | undefined;
}

export function TaskTableCard({ rows, busy, onAdd, onRetry, onClear, ...table }: TaskTableCardProps) {
  const counts = countRows(rows);
  return (
    <Card>
      <CardHeader className="flex-col gap-3 sm:flex-row sm:items-center sm:justify-between">
        <div className="flex flex-wrap items-center gap-2">
          <CardTitle className="flex items-center gap-2">
            <ListTodo className="size-4 text-gold-400" />
            {t.batch.listTitle(rows.length)}
          </CardTitle>
          {counts.pending > 0 && <Badge tone="grey">{t.batch.pendingCount(counts.pending)}</Badge>}
          {counts.success > 0 && <Badge tone="green">{t.batch.successCount(counts.success)}</Badge>}
          {counts.error > 0 && <Badge tone="red">{t.batch.errorCount(counts.error)}</Badge>}
        </div>
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" size="sm" onClick={onAdd} disabled={busy}>
            <Plus />
            {t.batch.add}
          </Button>
          {counts.error > 0 && (
            <Button variant="outline" size="sm" onClick={onRetry} disabled={busy}>
              <RotateCcw />
              {t.batch.retryFailed}
            </Button>
          )}
          <Button variant="destructive-outline" size="sm" onClick={onClear} disabled={busy}>
            <Trash2 />
            {t.batch.clear}
          </Button>
        </div>
      </CardHeader>
      <CardContent>
        {rows.length === 0 ? (
          <div className="flex flex-col items-center gap-3 rounded-xl border border-dashed border-border py-12 text-center">
            <ListTodo className="size-10 text-muted-foreground/50" />
            <p className="text-sm text-muted-foreground">
              {t.batch.emptyBefore}
              {t.batch.emptyAdd}
              {t.batch.emptyAfter}
            </p>
          </div>
        ) : (
          <BatchRows rows={rows} busy={busy} {...table} />
        )}
      </CardContent>
    </Card>
  );
}
