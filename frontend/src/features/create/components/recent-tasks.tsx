import { ArrowRight, Clock, ImageIcon, Loader2, Video } from "lucide-react";
import { Link } from "react-router";
import { Badge } from "@/components/ui/badge";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { t } from "@/i18n";
import { getPreviewUrl, isImageTask } from "@/lib/api";
import type { Task } from "@/lib/types";
import { selectReady, useAuthStore } from "@/stores/auth";
import { useRecentTasks } from "../api/use-recent-tasks";
import { recentStatus, shortPrompt, shortTime } from "../lib/recent";

function TaskRow({ task }: { task: Task }) {
  const status = recentStatus(task.status);
  // The program's own copy once it has one: the gateway's links expire.
  const preview = getPreviewUrl(task);
  const Mark = isImageTask(task) ? ImageIcon : Video;
  return (
    <li>
      <Link
        to={`/tasks?id=${encodeURIComponent(task.id)}`}
        className="flex items-center gap-3 rounded-xl p-2 transition-colors hover:bg-accent"
      >
        <div className="flex size-12 shrink-0 items-center justify-center overflow-hidden rounded-lg bg-muted">
          {preview ? (
            <img src={preview} alt="" className="size-full object-cover" loading="lazy" />
          ) : (
            <Mark className="size-5 text-muted-foreground" />
          )}
        </div>
        <div className="min-w-0 flex-1 space-y-1">
          <p className="line-clamp-2 text-sm leading-snug wrap-anywhere">{shortPrompt(task.prompt)}</p>
          <div className="flex flex-wrap items-center gap-2">
            <Badge tone={status.tone} data-status={status.key}>
              {status.key === "processing" && <Loader2 className="animate-spin" />}
              {status.label}
            </Badge>
            <span className="flex items-center gap-1 text-xs text-muted-foreground">
              <Clock className="size-3" />
              {shortTime(task.createdAt)}
            </span>
          </div>
        </div>
      </Link>
    </li>
  );
}

function RecentList() {
  const { data, isPending } = useRecentTasks(true);
  const items = data?.items ?? [];
  if (isPending) {
    return (
      <div className="flex justify-center py-10">
        <Loader2 className="size-6 animate-spin text-gold-400" />
      </div>
    );
  }
  if (items.length === 0) {
    return (
      <div className="flex flex-col items-center gap-2 py-10 text-center">
        <Video className="size-8 text-muted-foreground/60" />
        <p className="text-sm">{t.create.recent.empty}</p>
        <p className="text-xs text-muted-foreground">{t.create.recent.emptyHint}</p>
      </div>
    );
  }
  return (
    <div className="space-y-3">
      <ul className="space-y-1">
        {items.map((task) => (
          <TaskRow key={task.id} task={task} />
        ))}
      </ul>
      <Link
        to="/tasks"
        className="flex items-center justify-center gap-1 rounded-lg py-2 text-sm text-gold-400 transition-colors hover:bg-accent"
      >
        {t.create.recent.viewAll}
        <ArrowRight className="size-4" />
      </Link>
    </div>
  );
}

/** The newest tasks; shown only with a key whose connection test succeeded. */
export function RecentTasks() {
  const ready = useAuthStore(selectReady);
  if (!ready) return null;
  return (
    <Card data-testid="recent-tasks">
      <CardHeader>
        <CardTitle>{t.create.recent.title}</CardTitle>
      </CardHeader>
      <CardContent>
        <RecentList />
      </CardContent>
    </Card>
  );
}
