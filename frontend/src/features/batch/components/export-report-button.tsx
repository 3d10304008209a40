import { FileDown, Loader2 } from "lucide-react";
import { useState } from "react";
import { toast } from "@/components/ui/toast";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";
import { api } from "@/lib/api";

/** "导出 CSV" of the tasks this page has submitted: prompt, status, ids, file, error and times. */
export function ExportReportButton({ taskIds }: { taskIds: string[] }) {
  const [running, setRunning] = useState(false);
  const run = async () => {
    setRunning(true);
    try {
      const name = await api.exportTasksByIds(taskIds);
      toast.success(t.export.done(name));
    } catch (err) {
      toast.error(t.export.failed, { description: err instanceof Error ? err.message : String(err) });
    } finally {
      setRunning(false);
    }
  };
  return (
    <Button size="lg" variant="outline" disabled={running} onClick={() => void run()}>
      {running ? <Loader2 className="animate-spin" /> : <FileDown />}
      {t.export.button}
    </Button>
  );
}
