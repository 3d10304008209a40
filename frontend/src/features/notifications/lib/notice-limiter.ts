import { t } from "@/i18n";

export type NoticeEvent =
  | { kind: "completed"; taskId: string }
  | { kind: "failed"; taskId: string; error?: string }
  | { kind: "batch"; completed: number; failed: number; cancelled: number };

export interface Notice {
  /** Distinct per shown notice, so a later one never replaces an earlier one. */
  id: string;
  title: string;
  /** One line per kind of event. */
  body: string;
  /** The task a click opens; empty: the task list. */
  taskId: string;
}

function batchLine(e: Extract<NoticeEvent, { kind: "batch" }>) {
  return (
    t.notifications.batchEnded(e.completed, e.failed) +
    (e.cancelled > 0 ? t.notifications.batchCancelled(e.cancelled) : "")
  );
}

/** The text of one notice that stands for `events` (in arrival order, at least one). */
export function summarise(events: readonly NoticeEvent[]): Omit<Notice, "id"> {
  let completed = 0;
  let failed = 0;
  let lastError = "";
  const tasks: string[] = [];
  const batches: string[] = [];
  for (const e of events) {
    if (e.kind === "batch") {
      batches.push(batchLine(e));
      continue;
    }
    tasks.push(e.taskId);
    if (e.kind === "completed") completed += 1;
    else {
      failed += 1;
      lastError = e.error ?? "";
    }
  }
  const lone = tasks.length === 1;
  const lines: string[] = [];
  if (completed > 0) lines.push(lone ? t.notifications.taskCompleted : t.notifications.tasksCompleted(completed));
  if (failed > 0)
    lines.push(
      lone
        ? lastError
          ? t.notifications.taskFailedWith(lastError)
          : t.notifications.taskFailed
        : t.notifications.tasksFailed(failed),
    );
  lines.push(...batches);
  return {
    title: t.notifications.title,
    body: lines.join("\n"),
    taskId: lone && batches.length === 0 ? (tasks[0] ?? "") : "",
  };
}

/**
 * Lets at most one notice through per interval. An event that comes while the interval of the
 * last notice still runs waits; everything that waited comes out as one summary when it ends.
 */
export class NoticeLimiter {
  private lastShown: number | null = null;
  private waiting: NoticeEvent[] = [];
  private shown = 0;

  constructor(private readonly intervalMs = 1000) {}

  /** The notice to show now, or null when the event has to wait for due(). */
  push(event: NoticeEvent, now: number): Notice | null {
    if (this.waiting.length === 0 && (this.lastShown === null || now - this.lastShown >= this.intervalMs)) {
      return this.emit([event], now);
    }
    this.waiting.push(event);
    return null;
  }

  /** The summary of what waited, once `now` has reached due(); else null. */
  flush(now: number): Notice | null {
    const at = this.due();
    if (at === null || now < at) return null;
    const events = this.waiting;
    this.waiting = [];
    return this.emit(events, now);
  }

  /** When the waiting events may come out; null when nothing waits. */
  due(): number | null {
    if (this.waiting.length === 0) return null;
    return this.lastShown === null ? 0 : this.lastShown + this.intervalMs;
  }

  private emit(events: NoticeEvent[], now: number): Notice {
    this.lastShown = now;
    this.shown += 1;
    return { id: `notice-${this.shown}`, ...summarise(events) };
  }
}
