import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Task } from "@/lib/types";
import { queueTaskUpdate, taskIdsNewestFirst, useTaskStore } from "./tasks";

const task = (id: string, createdAt: string, extra: Partial<Task> = {}): Task => ({
  id,
  prompt: `prompt ${id}`,
  duration: 10,
  aspectRatio: "16:9",
  status: "processing",
  progress: 40,
  downloadStatus: "pending",
  createdAt,
  updatedAt: createdAt,
  ...extra,
});

describe("useTaskStore", () => {
  beforeEach(() => useTaskStore.getState().setTasks([]));

  it("lists tasks newest first", () => {
    useTaskStore.getState().setTasks([
      task("old", "2024-01-01T00:00:00Z"),
      task("new", "2024-03-01T00:00:00+08:00"),
      task("mid", "2024-02-01T00:00:00Z"),
    ]);
    expect(useTaskStore.getState().getTaskList().map((t) => t.id)).toEqual(["new", "mid", "old"]);
  });

  it("merges a live update: live fields replaced, absent ones removed, others kept, new map", () => {
    useTaskStore.getState().setTasks([
      task("a", "2024-01-01T00:00:00Z", { videoUrl: "https://v/old.mp4", errorMessage: "x", pollCount: 3 }),
    ]);
    const before = useTaskStore.getState().tasks;
    useTaskStore.getState().updateTaskFromWS({
      id: "a",
      status: "completed",
      progress: 100,
      thumbnailUrl: "https://v/t.jpg",
      downloadStatus: "pending",
      updatedAt: "2024-01-01T00:05:00Z",
    });
    const after = useTaskStore.getState().tasks;
    expect(after).not.toBe(before);
    const merged = after.get("a")!;
    expect(merged).toMatchObject({ status: "completed", progress: 100, thumbnailUrl: "https://v/t.jpg", pollCount: 3 });
    expect(merged).not.toHaveProperty("videoUrl");
    expect(merged).not.toHaveProperty("errorMessage");
    expect(useTaskStore.getState().needsRefresh).toBe(false);
  });

  it("flags a refresh for an unknown task and changes nothing", () => {
    useTaskStore.getState().setTasks([task("a", "2024-01-01T00:00:00Z")]);
    const before = useTaskStore.getState().tasks;
    useTaskStore.getState().updateTaskFromWS({
      id: "elsewhere",
      status: "failed",
      progress: 0,
      downloadStatus: "pending",
      updatedAt: "2024-01-01T00:00:00Z",
    });
    expect(useTaskStore.getState().needsRefresh).toBe(true);
    expect(useTaskStore.getState().tasks).toBe(before);
    useTaskStore.getState().setTasks([]);
    expect(useTaskStore.getState().needsRefresh).toBe(false);
  });

  describe("queued live updates", () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());
    const update = (id: string, progress: number) => ({
      id,
      status: "processing",
      progress,
      downloadStatus: "pending",
      updatedAt: "2024-01-01T00:00:00Z",
    });

    it("land together in one change: the last one per task wins, untouched tasks keep their record", () => {
      useTaskStore.getState().setTasks([task("a", "2024-01-01T00:00:00Z"), task("b", "2024-01-02T00:00:00Z")]);
      const b = useTaskStore.getState().tasks.get("b");
      const changes = vi.fn();
      const unsubscribe = useTaskStore.subscribe(changes);

      queueTaskUpdate(update("a", 10));
      queueTaskUpdate(update("a", 20));
      queueTaskUpdate(update("elsewhere", 5));
      expect(changes).not.toHaveBeenCalled();
      vi.advanceTimersByTime(300);
      unsubscribe();

      expect(changes).toHaveBeenCalledTimes(1);
      const { tasks, needsRefresh } = useTaskStore.getState();
      expect(tasks.get("a")?.progress).toBe(20);
      expect(tasks.get("b")).toBe(b);
      expect(needsRefresh).toBe(true);
      expect(taskIdsNewestFirst(tasks)).toEqual(["b", "a"]);
    });
  });
});
