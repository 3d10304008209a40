import type { NoticeEvent } from "./notice-limiter";

/** The live message that tells a batch has ended. */
export const BATCH_FINISHED = "batch_finished";

const text = (v: unknown) => (typeof v === "string" ? v : "");
const count = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/**
 * Turns live messages, in order, into notice events: a task that reaches "completed" or "failed"
 * (once per time it gets there: the later message of its download is no new event), and every
 * batch end. Cancelled tasks are the user's own doing and raise nothing.
 */
export class OutcomeWatch {
  private readonly lastStatus = new Map<string, string>();

  observe(type: string, data: unknown): NoticeEvent | null {
    if (data === null || typeof data !== "object") return null;
    const d = data as Record<string, unknown>;
    if (type === BATCH_FINISHED) {
      return { kind: "batch", completed: count(d.completed), failed: count(d.failed), cancelled: count(d.cancelled) };
    }
    if (type !== "task_update") return null;
    const id = text(d.id);
    const status = text(d.status);
    if (!id || !status || this.lastStatus.get(id) === status) return null;
    this.lastStatus.set(id, status);
    if (status === "completed") return { kind: "completed", taskId: id };
    if (status === "failed") return { kind: "failed", taskId: id, error: text(d.errorMessage) };
    return null;
  }
}
