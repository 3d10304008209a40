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
  updateTaskFromWS: (data) => {
    const current = get().tasks.get(data.id);
    if (!current) {
      set({ needsRefresh: true });
      return;
    }
    const tasks = new Map(get().tasks);
    tasks.set(data.id, mergeTaskUpdate(current, data));
    set({ tasks });
  },
  clearNeedsRefresh: () => set({ needsRefresh: false }),
  getTaskList: () => sortNewestFirst(get().tasks.values()),
}));
