import { Loader2, Send } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { Button } from "@/components/ui/button";
import { CostEstimate } from "@/features/library";
import { useProvidersConfig } from "@/hooks/use-create-settings";
import { t } from "@/i18n";
import { useBatch } from "../hooks/use-batch";
import { batchChannels } from "../lib/channel-rules";
import type { BatchRow } from "../lib/row";
import { DefaultsCard } from "./defaults-card";
import { ImportCards } from "./import-cards";
import { ExportReportButton } from "./export-report-button";
import { EditDialog } from "./lazy-edit-dialog";
import { ProgressCard } from "./progress-card";
import { QueuedNotice } from "./queued-notice";
import { TaskTableCard } from "./task-table-card";

export function BatchCreateForm() {
  const catalogue = useProvidersConfig();
  const channels = useMemo(() => batchChannels(catalogue.data), [catalogue.data]);
  const batch = useBatch(channels);
  const [editing, setEditing] = useState<BatchRow>();
  // The button counts the rows that will go: a waiting row its channel would refuse stays behind.
  const going = batch.rows.filter((r) => r._status === "pending" && !batch.problemOf(r));
  const pending = going.length;
  const priced = going.map((r) => ({ provider: r.provider, model: r.model, duration: r.duration }));
  const { addRow } = batch;
  const add = useCallback(() => setEditing(addRow()), [addRow]);

  return (
    <div className="space-y-6">
      <DefaultsCard defaults={batch.defaults} channels={channels} onChange={batch.setDefaults} />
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
        problemOf={batch.problemOf}
      />
      {batch.busy && <ProgressCard progress={batch.progress} />}
      {!batch.busy && batch.lastQueued > 0 && <QueuedNotice count={batch.lastQueued} />}
      <div className="flex flex-wrap items-center justify-end gap-3">
        {/* The total of the rows the button sends: those already sent are spent, not estimated. */}
        <CostEstimate rows={priced} total className="mr-auto text-sm" />
        {batch.taskIds.length > 0 && !batch.busy && <ExportReportButton taskIds={batch.taskIds} />}
        <Button size="lg" disabled={batch.busy || pending === 0} onClick={() => void batch.submit()}>
          {batch.busy ? <Loader2 className="animate-spin" /> : <Send />}
          {batch.busy ? t.batch.submitting : t.batch.submit(pending)}
        </Button>
      </div>
      {editing && (
        <EditDialog
          open
          row={editing}
          channels={channels}
          onSave={batch.saveRow}
          onClose={() => setEditing(undefined)}
        />
      )}
    </div>
  );
}
