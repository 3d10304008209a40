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
import {
  memo,
  useCallback,
  useState,
  type KeyboardEvent,
  type MouseEvent,
} from "react";
import { useNavigate } from "react-router";
import { Progress } from "@/components/ui/progress";
import { Spin } from "@/components/ui/spin";
import { EditTaskDialog } from "@/features/create";
import { t } from "@/i18n";
import type { Task } from "@/lib/types";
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

/** One task of the list; drawn again only when its own record changes. */
export const TaskCard = memo(function TaskCard({ task }: { task: Task }) {
  useLanguage();
  const navigate = useNavigate();
  const [playing, setPlaying] = useState(false);
  const play = useCallback(() => setPlaying(true), []);
  const status = statusDisplay(task.status);
  const progress = taskProgress(task);
  const detailHref = `/tasks?id=${encodeURIComponent(task.id)}`;
  const openDetail = () => void navigate(detailHref);
  const onKey = (event: KeyboardEvent) => {
    if (
      event.target === event.currentTarget &&
      (event.key === "Enter" || event.key === " ")
    ) {
      event.preventDefault();
      openDetail();
    }
  };

  return (
    <>
      <article
        tabIndex={0}
        onClick={openDetail}
        onKeyDown={onKey}
        data-task-id={task.id}
        className="group glass flex cursor-pointer [contain-intrinsic-size:auto_8rem] [content-visibility:auto] flex-wrap gap-3 sm:flex-nowrap rounded-xl p-3 transition-all duration-200 outline-none hover:-translate-y-px hover:border-gold-400/30 hover:shadow-[0_10px_30px_-14px_var(--glow)] focus-visible:ring-2 focus-visible:ring-ring sm:gap-4 sm:p-4"
      >
        <TaskPreview task={task} onPlay={play} />

        <div className="flex min-w-0 flex-1 flex-col gap-2">
          <div className="flex items-start gap-2">
            <p className="line-clamp-2 flex-1 text-sm leading-snug font-medium wrap-anywhere">
              {text(task.prompt)}
            </p>
            <StatusBadge status={task.status} className="mt-px" />
          </div>

          {status.inFlight && (
            <div className="space-y-1">
              <Progress value={progress} className="h-1" />
              <div className="flex flex-wrap items-center justify-between gap-x-3 text-[11px] text-muted-foreground tabular-nums">
                <span>{t.tasks.progressDone(progress)}</span>
                <EstimateLine
                  provider={task.provider?.name}
                  model={task.model?.name}
                  createdAt={task.createdAt}
                />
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
            <p
              className="truncate text-xs text-red-500 dark:text-red-400"
              title={text(task.errorMessage)}
            >
              {text(task.errorMessage)}
            </p>
          )}

          <div className="mt-auto flex flex-wrap items-center gap-x-3 gap-y-1 text-xs text-muted-foreground">
            <TaskMeta task={task} />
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
            <span className="ml-auto whitespace-nowrap">
              {relativeTime(task.createdAt)}
            </span>
          </div>
        </div>

        <TaskActions task={task} />
      </article>

      {/* Outside the card: presses inside a dialog must not bubble into the card and open the detail view. */}
      <VideoDialog task={task} open={playing} onOpenChange={setPlaying} />
    </>
  );
});

// Progress and the like change many times a minute; the actions depend on none of them.
const IGNORED_BY_ACTIONS = new Set([
  "progress",
  "updatedAt",
  "errorMessage",
  "thumbnailUrl",
  "pollCount",
  "lastPollAt",
]);

export function sameForActions(a: { task: Task }, b: { task: Task }) {
  if (a.task === b.task) return true;
  const x = a.task as unknown as Record<string, unknown>;
  const y = b.task as unknown as Record<string, unknown>;
  for (const key of new Set([...Object.keys(x), ...Object.keys(y)])) {
    if (!IGNORED_BY_ACTIONS.has(key) && x[key] !== y[key]) return false;
  }
  return true;
}

// Presses here, and inside its dialogs (whose events travel up through this box), stay off the card.
const stop = (event: MouseEvent) => event.stopPropagation();

const TaskActions = memo(function TaskActions({ task }: { task: Task }) {
  useLanguage();
  const navigate = useNavigate();
  const actions = useTaskActions("list");
  const [confirming, setConfirming] = useState<PendingConfirm>(null);
  const [editing, setEditing] = useState(false);
  const queued = isQueued(task);
  const openDetail = () =>
    void navigate(`/tasks?id=${encodeURIComponent(task.id)}`);
  return (
    <div
      onClick={stop}
      className="-mb-1 flex w-full items-center justify-end gap-1 border-t border-border pt-2 sm:mb-0 sm:w-44 sm:shrink-0 sm:items-start sm:border-0 sm:pt-0"
    >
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
      <IconAction
        label={t.tasks.deleteTask}
        icon={Trash2}
        tone="danger"
        onPress={() => setConfirming("delete")}
      />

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
