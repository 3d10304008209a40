import { Loader2, Send } from "lucide-react";
import { useCallback, useState } from "react";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";
import { useBatch } from "../hooks/use-batch";
import { countRows, type BatchRow } from "../lib/row";
import { DefaultsCard } from "./defaults-card";
import { ImportCards } from "./import-cards";
import { ExportReportButton } from "./export-report-button";
import { EditDialog } from "./lazy-edit-dialog";
import { ProgressCard } from "./progress-card";
import { TaskTableCard } from "./task-table-card";

export function BatchCreateForm() {
  const batch = useBatch();
  const [editing, setEditing] = useState<BatchRow>();
  const pending = countRows(batch.rows).pending;
  const { addRow } = batch;
  const add = useCallback(() => setEditing(addRow()), [addRow]);

  return (
    <div className="space-y-6">
      <DefaultsCard defaults={batch.defaults} onChange={batch.setDefaults} />
      <ImportCards onCsv={(file) => void batch.importCsv(file)} onImages={batch.attachBulk} />
      <TaskTableCard
        rows={batch.rows}
        busy={batch.busy}
        onAdd={add}
        onRetry={batch.retryFailed}
        onClear={batch.clear}
        onEdit={setEditing}
        onDelete={batch.deleteRow}
        onImage={batch.attachOne}
      />
      {batch.busy && <ProgressCard progress={batch.progress} />}
      <div className="flex flex-wrap justify-end gap-3">
        {batch.taskIds.length > 0 && !batch.busy && <ExportReportButton taskIds={batch.taskIds} />}
        <Button size="lg" disabled={batch.busy || pending === 0} onClick={() => void batch.submit()}>
          {batch.busy ? <Loader2 className="animate-spin" /> : <Send />}
          {batch.busy ? t.batch.submitting : t.batch.submit(pending)}
        </Button>
      </div>
      {editing && (
        <EditDialog open row={editing} onSave={batch.saveRow} onClose={() => setEditing(undefined)} />
      )}
    </div>
  );
}
