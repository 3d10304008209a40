import { Loader2 } from "lucide-react";
import { Card, CardContent } from "@/components/ui/card";
import { Progress } from "@/components/ui/progress";
import { t } from "@/i18n";
import type { BatchProgress } from "../hooks/use-batch";

export function ProgressCard({ progress }: { progress: BatchProgress }) {
  const uploading = progress.phase === "uploading";
  const value = uploading ? progress.upload : progress.submit;
  return (
    <Card className="gold-glow" data-testid="batch-progress">
      <CardContent className="space-y-3 pt-5">
        <div className="flex items-center justify-between text-sm">
          <span className="flex items-center gap-2 font-medium">
            <Loader2 className="size-4 animate-spin text-gold-400" />
            {uploading ? t.batch.uploadingImages : t.batch.submittingBatch}
          </span>
          <span className="text-gold-400 tabular-nums">{value}%</span>
        </div>
        <Progress value={value} />
        <div className="flex gap-4 text-sm tabular-nums">
          <span className="text-emerald-600 dark:text-emerald-400">{t.batch.successLine(progress.successes)}</span>
          <span className="text-red-600 dark:text-red-400">{t.batch.failureLine(progress.failures)}</span>
        </div>
      </CardContent>
    </Card>
  );
}
