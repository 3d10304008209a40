import { create } from "zustand";
import type { Task, TaskUpdate } from "@/lib/types";

const LIVE_FIELDS = [
  "status",
  "progress",
  "videoUrl",
  "thumbnailUrl",
  "downloadStatus",
  "localVideoPath",
  "errorMessage",
  "updatedAt",
] as const;

interface TaskState {
  tasks: Map<string, Task>;
  needsRefresh: boolean;
  setTasks: (tasks: Task[]) => void;
  updateTaskFromWS: (data: TaskUpdate) => void;
  /** Several updates in arrival order, drawn as one change. */
  updateTasksFromWS: (updates: readonly TaskUpdate[]) => void;
  clearNeedsRefresh: () => void;
  getTaskList: () => Task[];
}

/** Applies a live update to a task: the live fields take the update's values, absent ones vanish. */
export function mergeTaskUpdate(task: Task, data: TaskUpdate): Task {
  const merged: Record<string, unknown> = { ...task };
  for (const field of LIVE_FIELDS) {
    if (data[field] === undefined) delete merged[field];
    else merged[field] = data[field];
  }
  return merged as unknown as Task;
}

export function sortNewestFirst(tasks: Iterable<Task>): Task[] {
  return [...tasks].sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt));
}

export const useTaskStore = create<TaskState>()((set, get) => ({
  tasks: new Map(),
  needsRefresh: false,
  setTasks: (tasks) => set({ tasks: new Map(tasks.map((task) => [task.id, task])), needsRefresh: false }),
  updateTaskFromWS: (data) => get().updateTasksFromWS([data]),
  updateTasksFromWS: (updates) => {
    let tasks: Map<string, Task> | null = null;
    let unknown = false;
    for (const data of updates) {
      const current = (tasks ?? get().tasks).get(data.id);
      if (!current) {
        unknown = true;
        continue;
      }
      tasks ??= new Map(get().tasks);
      tasks.set(data.id, mergeTaskUpdate(current, data));
    }
    if (tasks || unknown) set({ ...(tasks && { tasks }), ...(unknown && { needsRefresh: true }) });
  },
  clearNeedsRefresh: () => set({ needsRefresh: false }),
  getTaskList: () => sortNewestFirst(get().tasks.values()),
}));

/** The ids of a map's tasks, newest first: what the list lays out, apart from each card's contents. */
export function taskIdsNewestFirst(tasks: Map<string, Task>): string[] {
  return sortNewestFirst(tasks.values()).map((task) => task.id);
}

// Live updates can arrive many times a second; the page draws them once per frame.
let queued: TaskUpdate[] = [];
let cancelFlush: (() => void) | null = null;

function flushQueued() {
  cancelFlush?.();
  cancelFlush = null;
  const batch = queued;
  queued = [];
  if (batch.length > 0) useTaskStore.getState().updateTasksFromWS(batch);
}

/** Merges a live update at the next frame, together with any others that arrive before it. */
export function queueTaskUpdate(data: TaskUpdate) {
  queued.push(data);
  if (cancelFlush) return;
  // A hidden window draws no frames; the timer still lands the updates.
  const frame = globalThis.requestAnimationFrame?.(flushQueued);
  const timer = setTimeout(flushQueued, 250);
  cancelFlush = () => {
    if (frame !== undefined) globalThis.cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}
