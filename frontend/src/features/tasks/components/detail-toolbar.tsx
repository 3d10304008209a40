import { ArrowLeft, Ban, Copy, Download, Loader2, RefreshCw, RotateCcw, Trash2 } from "lucide-react";
import { useState } from "react";
import { Link, useNavigate } from "react-router";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";
import type { Task } from "@/lib/types";
import { cn } from "@/lib/utils";
import { useTaskActions } from "../hooks/use-task-actions";
import { makeSimilarHref } from "../lib/make-similar";
import { canCancel, canDownload, canPoll, canRetry, isDownloading } from "../lib/task-view";
import { type PendingConfirm, TaskConfirmDialogs } from "./task-confirm-dialogs";

interface DetailToolbarProps {
  task: Task;
  fetching: boolean;
  onRefresh: () => void;
}

export function DetailToolbar({ task, fetching, onRefresh }: DetailToolbarProps) {
  const navigate = useNavigate();
  const actions = useTaskActions("detail");
  const [confirming, setConfirming] = useState<PendingConfirm>(null);
  const downloading = isDownloading(task);

  return (
    <div className="flex flex-wrap items-center gap-2">
      <Button variant="ghost" size="sm" asChild className="-ml-2">
        <Link to="/tasks">
          <ArrowLeft />
          {t.tasks.back}
        </Link>
      </Button>
      <div className="ml-auto flex flex-wrap items-center justify-end gap-2">
        <Button variant="outline" size="sm" onClick={onRefresh} disabled={fetching}>
          <RefreshCw className={cn(fetching && "animate-spin")} />
          {t.tasks.refresh}
        </Button>
        <Button variant="outline" size="sm" onClick={() => void navigate(makeSimilarHref(task))}>
          <Copy className="text-gold-400" />
          {t.tasks.makeSimilar}
        </Button>
        {canPoll(task) && (
          <Button variant="outline" size="sm" onClick={() => actions.poll(task.id)} disabled={actions.polling}>
            <RefreshCw className={cn(actions.polling && "animate-spin")} />
            {t.tasks.triggerPoll}
          </Button>
        )}
        {canRetry(task) && (
          <Button variant="outline" size="sm" onClick={() => actions.retry(task.id)} disabled={actions.retrying}>
            <RotateCcw className={cn("text-gold-400", actions.retrying && "animate-spin")} />
            {t.tasks.retry}
          </Button>
        )}
        {canCancel(task) && (
          <Button
            variant="destructive-outline"
            size="sm"
            onClick={() => setConfirming("cancel")}
            disabled={actions.cancelling}
          >
            <Ban />
            {t.tasks.cancelTask}
          </Button>
        )}
        {canDownload(task) && (
          <Button size="sm" onClick={() => actions.download(task.id)} disabled={downloading || actions.downloading}>
            {downloading ? <Loader2 className="animate-spin" /> : <Download />}
            {downloading ? t.tasks.downloadingEllipsis : t.tasks.downloadLocal}
          </Button>
        )}
        <Button
          variant="destructive-outline"
          size="sm"
          onClick={() => setConfirming("delete")}
          disabled={actions.deleting}
        >
          <Trash2 />
          {t.tasks.delete}
        </Button>
      </div>
      <TaskConfirmDialogs
        confirming={confirming}
        onConfirmingChange={setConfirming}
        onDelete={() => actions.remove(task.id)}
        onCancel={() => actions.cancel(task.id)}
      />
    </div>
  );
}
