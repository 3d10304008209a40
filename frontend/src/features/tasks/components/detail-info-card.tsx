import { AlertCircle, Copy, FileText } from "lucide-react";
import type { ReactNode } from "react";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Separator } from "@/components/ui/separator";
import { t } from "@/i18n";
import type { Task } from "@/lib/types";
import { copyWithToast } from "../hooks/use-copy";
import { formatDateTime } from "../lib/date-time";
import { statusDisplay } from "../lib/status";
import { channelAndModel, imageSize, isImageTask, taskProgress, text } from "../lib/task-view";
import { StatusBadge } from "./status-badge";
import { StarButton, TagEditor } from "@/features/library";

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="rounded-lg border border-border bg-muted/60 px-3 py-2">
      <p className="text-xs text-muted-foreground">{label}</p>
      <p className="mt-0.5 text-sm font-semibold break-words tabular-nums">{children}</p>
    </div>
  );
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-4 text-sm">
      <span className="text-muted-foreground">{label}</span>
      <span className="min-w-0 text-right tabular-nums">{children}</span>
    </div>
  );
}

function CopyId({ value, what }: { value: string; what: string }) {
  return (
    <Button
      variant="ghost"
      size="sm"
      className="h-7 px-2 font-mono text-xs"
      onClick={() => void copyWithToast(value, what)}
    >
      {value.slice(0, 8)}...
      <Copy className="size-3" />
    </Button>
  );
}

export function DetailInfoCard({ task }: { task: Task }) {
  const failed = statusDisplay(task.status).key === "failed";
  const { channel, model } = channelAndModel(task);
  return (
    <Card>
      <CardHeader className="flex-row items-center justify-between">
        <CardTitle className="flex items-center gap-2 text-base">
          <FileText className="size-4 text-gold-400" />
          {t.tasks.details}
        </CardTitle>
        <div className="flex items-center gap-1">
          <StarButton task={task} />
          <StatusBadge status={task.status} />
        </div>
      </CardHeader>
      <CardContent className="space-y-4">
        <div className="space-y-2">
          <p className="text-xs font-medium text-muted-foreground">{t.tasks.prompt}</p>
          <p className="max-h-48 overflow-y-auto rounded-lg border border-border bg-muted/60 p-3 text-sm leading-relaxed whitespace-pre-wrap break-words">
            {text(task.prompt)}
          </p>
        </div>
        <div className="space-y-2">
          <p className="text-xs font-medium text-muted-foreground">{t.library.tags}</p>
          <TagEditor task={task} />
        </div>
        <Separator />
        <div className="grid grid-cols-2 gap-2">
          <Fact label={t.tasks.channel}>{channel || "—"}</Fact>
          <Fact label={t.tasks.model}>{model || "—"}</Fact>
          {isImageTask(task) ? (
            <Fact label={t.tasks.imageSize}>{imageSize(task)}</Fact>
          ) : (
            <Fact label={t.tasks.duration}>{t.tasks.durationSeconds(Number(task.duration) || 0)}</Fact>
          )}
          <Fact label={t.tasks.ratio}>{text(task.aspectRatio)}</Fact>
          <Fact label={t.tasks.progress}>{taskProgress(task)}%</Fact>
          <Fact label={t.tasks.pollCount}>{Number(task.pollCount) || 0}</Fact>
          {task.estimatedCost !== undefined && <Fact label={t.cost.estimate}>{String(task.estimatedCost)}</Fact>}
          {task.downloadStatus === "removed" && <Fact label={t.tasks.downloadVideo}>{t.library.fileRemoved}</Fact>}
        </div>
        <Separator />
        <div className="space-y-2">
          <Row label={t.tasks.createdAt}>{formatDateTime(task.createdAt)}</Row>
          {task.completedAt && <Row label={t.tasks.completedAt}>{formatDateTime(task.completedAt)}</Row>}
          {task.downloadedAt && <Row label={t.tasks.downloadedAt}>{formatDateTime(task.downloadedAt)}</Row>}
        </div>
        {failed && task.errorMessage && (
          <>
            <Separator />
            <div className="space-y-2">
              <p className="flex items-center gap-1.5 text-xs font-medium text-red-500 dark:text-red-400">
                <AlertCircle className="size-3.5" />
                {t.tasks.errorMessage}
              </p>
              <p className="rounded-lg border border-red-500/25 bg-red-500/10 p-3 text-sm break-words text-red-600 dark:text-red-300">
                {text(task.errorMessage)}
              </p>
            </div>
          </>
        )}
        <Separator />
        <div className="space-y-1">
          <Row label={t.tasks.taskId}>
            <CopyId value={text(task.id)} what={t.tasks.taskIdCopied} />
          </Row>
          {task.externalTaskId && (
            <Row label={t.tasks.externalId}>
              <CopyId value={text(task.externalTaskId)} what={t.tasks.externalIdCopied} />
            </Row>
          )}
        </div>
      </CardContent>
    </Card>
  );
}
