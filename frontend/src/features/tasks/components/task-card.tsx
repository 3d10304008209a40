import {
  ArrowUpToLine,
  Ban,
  CheckCircle2,
  Copy,
  Download,
  Eye,
  FolderOpen,
  ListOrdered,
  Loader2,
  Pencil,
  RefreshCw,
  RotateCcw,
  Trash2,
} from "lucide-react";
import { memo, useCallback, useState } from "react";
import { Link, useNavigate } from "react-router";
import { Progress } from "@/components/ui/progress";
import { Spin } from "@/components/ui/spin";
import { EditTaskDialog } from "@/features/create";
import { t } from "@/i18n";
import type { Task } from "@/lib/types";
import { StarButton, TagChips, TagDialogButton } from "@/features/library";
import { useLanguage } from "@/stores/language";
import { useTaskActions } from "../hooks/use-task-actions";
import { makeSimilarHref } from "../lib/make-similar";
import { relativeTime } from "../lib/relative-time";
import { statusDisplay } from "../lib/status";
import {
  canCancel,
  canDownload,
  canOpenFolder,
  canPoll,
  canRetry,
  isDownloaded,
  isDownloading,
  isQueued,
  sameFields,
  taskProgress,
  text,
} from "../lib/task-view";
import { IconAction } from "./icon-action";
import { EstimateLine } from "./estimate-line";
import { VideoDialog } from "./lazy-dialogs";
import { StatusBadge } from "./status-badge";
import { type PendingConfirm, TaskConfirmDialogs } from "./task-confirm-dialogs";
import { TaskMeta } from "./task-meta";
import { TaskPreview } from "./task-preview";

const detailHref = (task: Task) => `/tasks?id=${encodeURIComponent(task.id)}`;

/** Drawn again only when a field of its task changes, whatever record the list hands it. */
const sameTask = (a: { task: Task }, b: { task: Task }) => sameFields(a.task, b.task);

/**
 * One task of the list. Its prompt is the link to the detail view, stretched over the whole card so
 * that a press anywhere opens it; the preview and the actions sit above that link.
 */
export const TaskCard = memo(function TaskCard({ task }: { task: Task }) {
  useLanguage();
  const [playing, setPlaying] = useState(false);
  const play = useCallback(() => setPlaying(true), []);
  const status = statusDisplay(task.status);
  const progress = taskProgress(task);

  return (
    <>
      <article
        data-task-id={task.id}
        className="group glass relative flex [contain-intrinsic-size:auto_8rem] [content-visibility:auto] flex-wrap gap-3 sm:flex-nowrap rounded-xl p-3 transition-all duration-200 hover:-translate-y-px hover:border-gold-400/30 hover:shadow-[0_10px_30px_-14px_var(--glow)] sm:gap-4 sm:p-4"
      >
        <TaskPreview task={task} onPlay={play} />

        <div className="flex min-w-0 flex-1 flex-col gap-2">
          <div className="flex items-start gap-2">
            <Link
              to={detailHref(task)}
              className="line-clamp-2 flex-1 text-sm leading-snug font-medium wrap-anywhere outline-none after:absolute after:inset-0 after:rounded-xl after:content-[''] focus-visible:after:ring-2 focus-visible:after:ring-ring focus-visible:after:ring-inset"
            >
              {text(task.prompt)}
            </Link>
            <StatusBadge status={task.status} className="mt-px" />
          </div>

          {status.inFlight && (
            <div className="space-y-1">
              <Progress value={progress} className="h-1" />
              <div className="flex flex-wrap items-center justify-between gap-x-3 text-[11px] text-muted-foreground tabular-nums">
                <span>{t.tasks.progressDone(progress)}</span>
                <EstimateLine provider={task.provider?.name} model={task.model?.name} createdAt={task.createdAt} />
              </div>
            </div>
          )}
          {isQueued(task) && Number(task.queuePosition) > 0 && (
            <p
              data-testid="queue-position"
              className="flex items-center gap-1 text-xs font-medium text-slate-600 tabular-nums dark:text-slate-300"
            >
              <ListOrdered className="size-3" />
              {t.queue.position(Number(task.queuePosition))}
            </p>
          )}
          {status.key === "failed" && task.errorMessage && (
            <p className="truncate text-xs text-red-500 dark:text-red-400" title={text(task.errorMessage)}>
              {text(task.errorMessage)}
            </p>
          )}

          <div className="mt-auto flex flex-wrap items-center gap-x-3 gap-y-1 text-xs text-muted-foreground">
            <TaskMeta task={task} />
            <TagChips tags={task.tags} />
            {task.downloadStatus === "removed" && <span data-file-removed>{t.library.fileRemoved}</span>}
            {isDownloaded(task) && (
              <span className="flex items-center gap-1 text-emerald-600 dark:text-emerald-400">
                <CheckCircle2 className="size-3" />
                {t.tasks.downloaded}
              </span>
            )}
            {isDownloading(task) && (
              <span className="flex items-center gap-1 text-yellow-600 dark:text-yellow-400">
                <Spin>
                  <Loader2 className="size-3" />
                </Spin>
                {t.tasks.downloading}
              </span>
            )}
            <span className="ml-auto whitespace-nowrap">{relativeTime(task.createdAt)}</span>
          </div>
        </div>

        <TaskActions task={task} />
      </article>

      <VideoDialog task={task} open={playing} onOpenChange={setPlaying} />
    </>
  );
}, sameTask);

// Progress and the like change many times a minute; the actions depend on none of them.
const IGNORED_BY_ACTIONS = new Set([
  "progress",
  "updatedAt",
  "errorMessage",
  "thumbnailUrl",
  "pollCount",
  "lastPollAt",
]);

const sameForActions = (a: { task: Task }, b: { task: Task }) => sameFields(a.task, b.task, IGNORED_BY_ACTIONS);

const TaskActions = memo(function TaskActions({ task }: { task: Task }) {
  useLanguage();
  const navigate = useNavigate();
  const actions = useTaskActions("list");
  const [confirming, setConfirming] = useState<PendingConfirm>(null);
  const [editing, setEditing] = useState(false);
  const queued = isQueued(task);
  const openDetail = () => void navigate(detailHref(task));
  return (
    <div className="relative z-10 -mb-1 flex w-full items-center justify-end gap-1 border-t border-border pt-2 sm:mb-0 sm:w-52 sm:shrink-0 sm:flex-wrap sm:items-start sm:border-0 sm:pt-0">
      <StarButton task={task} />
      <TagDialogButton task={task} />
      <IconAction label={t.tasks.viewDetail} icon={Eye} onPress={openDetail} />
      {queued ? (
        <>
          <IconAction
            label={t.queue.moveToFront}
            icon={ArrowUpToLine}
            tone="gold"
            disabled={actions.moving || Number(task.queuePosition) === 1}
            onPress={() => actions.moveToFront(task.id)}
          />
          <IconAction label={t.queue.edit} icon={Pencil} onPress={() => setEditing(true)} />
        </>
      ) : (
        <IconAction
          label={t.tasks.makeSimilar}
          icon={Copy}
          tone="gold"
          onPress={() => void navigate(makeSimilarHref(task))}
        />
      )}
      {canPoll(task) && (
        <IconAction
          label={t.tasks.triggerPoll}
          icon={RefreshCw}
          spinning={actions.polling}
          disabled={actions.polling}
          onPress={() => actions.poll(task.id)}
        />
      )}
      {canCancel(task) && (
        <IconAction
          label={t.tasks.cancelTask}
          icon={Ban}
          tone="danger"
          disabled={actions.cancelling}
          onPress={() => setConfirming("cancel")}
        />
      )}
      {canRetry(task) && (
        <IconAction
          label={t.tasks.retry}
          icon={RotateCcw}
          tone="gold"
          spinning={actions.retrying}
          disabled={actions.retrying}
          onPress={() => actions.retry(task.id)}
        />
      )}
      {canDownload(task) && (
        <IconAction
          label={t.tasks.downloadVideo}
          icon={isDownloading(task) ? Loader2 : Download}
          spinning={isDownloading(task)}
          disabled={isDownloading(task) || actions.downloading}
          onPress={() => actions.download(task.id)}
        />
      )}
      {canOpenFolder(task) && (
        <IconAction
          label={t.tasks.openFolder}
          icon={FolderOpen}
          onPress={() => actions.openFolder(text(task.localVideoPath))}
        />
      )}
      <IconAction label={t.tasks.deleteTask} icon={Trash2} tone="danger" onPress={() => setConfirming("delete")} />

      <TaskConfirmDialogs
        confirming={confirming}
        onConfirmingChange={setConfirming}
        queued={queued}
        onDelete={() => actions.remove(task.id)}
        onCancel={() => actions.cancel(task.id)}
      />
      <EditTaskDialog task={task} open={editing} onOpenChange={setEditing} />
    </div>
  );
}, sameForActions);
