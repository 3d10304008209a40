import { InfiniteQueryObserver, QueryObserver } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createLiveTaskCache, mergeTaskUpdate, REFRESH_GAP_MS } from "./live-task-cache";
import { createQueryClient } from "./query-client";
import { libraryKeys, taskKeys } from "./query-keys";
import type { ListResult, Task, TaskQuery, TaskUpdate } from "./types";

const task = (id: string, extra: Partial<Task> = {}): Task => ({
  id,
  prompt: `prompt ${id}`,
  duration: 10,
  aspectRatio: "16:9",
  status: "processing",
  progress: 40,
  downloadStatus: "pending",
  createdAt: "2024-01-01T00:00:00Z",
  updatedAt: "2024-01-01T00:00:00Z",
  ...extra,
});

const update = (id: string, progress: number, extra: Partial<TaskUpdate> = {}): TaskUpdate => ({
  id,
  status: "processing",
  progress,
  downloadStatus: "pending",
  updatedAt: "2024-01-01T00:05:00Z",
  ...extra,
});

const list = (...tasks: Task[]): ListResult => ({ items: tasks, total: tasks.length, limit: 25, offset: 0 });

describe("mergeTaskUpdate", () => {
  it("replaces the live fields, removes absent ones and keeps the rest", () => {
    const before = task("a", { videoUrl: "https://v/old.mp4", errorMessage: "x", pollCount: 3 });
    const merged = mergeTaskUpdate(before, update("a", 100, { status: "completed", thumbnailUrl: "https://v/t.jpg" }));
    expect(merged).not.toBe(before);
    expect(merged).toMatchObject({ status: "completed", progress: 100, thumbnailUrl: "https://v/t.jpg", pollCount: 3 });
    expect(merged).not.toHaveProperty("videoUrl");
    expect(merged).not.toHaveProperty("errorMessage");
  });
});

describe("createLiveTaskCache", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  // A list query with a view on it, as a mounted page has; answers come from `answer`.
  function watchList(client: ReturnType<typeof createQueryClient>, q: TaskQuery, answer: () => ListResult) {
    const fetches = vi.fn(async () => answer());
    const observer = new QueryObserver(client, { queryKey: taskKeys.list(q), queryFn: fetches });
    const stop = observer.subscribe(() => {});
    return { fetches, stop };
  }

  it("lands the updates of a frame at once, the last per task, in every cached view of the task", async () => {
    const client = createQueryClient();
    const a = task("a");
    const b = task("b");
    const shown = watchList(client, { limit: 25 }, () => list(a, b));
    await vi.advanceTimersByTimeAsync(0);
    client.setQueryData(taskKeys.list({ status: "failed" }), list(task("f")));
    client.setQueryData(taskKeys.detail("a"), a);
    const failed = client.getQueryData(taskKeys.list({ status: "failed" }));
    const answeredAt = client.getQueryState(taskKeys.list({ limit: 25 }))?.dataUpdatedAt;
    const live = createLiveTaskCache(client);

    live.push(update("a", 10));
    live.push(update("a", 20));
    expect(client.getQueryData<ListResult>(taskKeys.list({ limit: 25 }))?.items?.[0]).toBe(a);
    await vi.advanceTimersByTimeAsync(300);

    const items = client.getQueryData<ListResult>(taskKeys.list({ limit: 25 }))?.items ?? [];
    expect(items.map((t) => [t.id, t.progress])).toEqual([
      ["a", 20],
      ["b", 40],
    ]);
    expect(items[1]).toBe(b);
    expect(client.getQueryData(taskKeys.list({ status: "failed" }))).toBe(failed);
    expect(client.getQueryData<Task>(taskKeys.detail("a"))?.progress).toBe(20);
    // Only the live fields are new: the answer keeps its age, and so its staleness.
    expect(client.getQueryState(taskKeys.list({ limit: 25 }))?.dataUpdatedAt).toBe(answeredAt);
    // Every task was on the page: nothing is fetched again.
    expect(shown.fetches).toHaveBeenCalledTimes(1);
    shown.stop();
    live.dispose();
  });

  it("refreshes the lists for tasks no view holds: at once, then at most once a gap, joining a running fetch", async () => {
    const client = createQueryClient();
    const shown = watchList(client, { limit: 25 }, () => list(task("a")));
    await vi.advanceTimersByTimeAsync(0);
    // A cached page or detail view nobody looks at does not count as holding its task.
    client.setQueryData(taskKeys.list({ limit: 25, offset: 25 }), list(task("old")));
    client.setQueryData(taskKeys.detail("old"), task("old"));
    const live = createLiveTaskCache(client);

    live.push(update("old", 5));
    await vi.advanceTimersByTimeAsync(300);
    expect(shown.fetches).toHaveBeenCalledTimes(2);
    expect(client.getQueryState(taskKeys.list({ limit: 25, offset: 25 }))?.isInvalidated).toBe(true);

    for (let i = 0; i < 10; i++) {
      live.push(update(i % 2 ? "new" : "old", i));
      await vi.advanceTimersByTimeAsync(50);
    }
    expect(shown.fetches).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(REFRESH_GAP_MS);
    expect(shown.fetches).toHaveBeenCalledTimes(3);

    shown.fetches.mockImplementation(() => new Promise<ListResult>(() => {}));
    void client.refetchQueries({ queryKey: taskKeys.lists() });
    await vi.advanceTimersByTimeAsync(REFRESH_GAP_MS);
    live.push(update("new", 50));
    await vi.advanceTimersByTimeAsync(REFRESH_GAP_MS);
    expect(shown.fetches).toHaveBeenCalledTimes(4);
    shown.stop();
    live.dispose();
  });

  it("reads an open detail view's whole record again, paced the same way, and leaves the lists alone", async () => {
    const client = createQueryClient();
    // Updates carry only the live fields; the rest (the poll count here) comes with a fresh read.
    const read = vi.fn(async () => task("a", { pollCount: read.mock.calls.length }));
    const detail = new QueryObserver(client, { queryKey: taskKeys.detail("a"), queryFn: read });
    const stop = detail.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(0);
    const invalidate = vi.spyOn(client, "invalidateQueries");
    const live = createLiveTaskCache(client);

    live.push(update("a", 60));
    await vi.advanceTimersByTimeAsync(300);
    expect(read).toHaveBeenCalledTimes(2);
    live.push(update("a", 70));
    await vi.advanceTimersByTimeAsync(300);
    expect(read).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(REFRESH_GAP_MS);
    expect(read).toHaveBeenCalledTimes(3);
    expect(client.getQueryData<Task>(taskKeys.detail("a"))?.pollCount).toBe(3);
    expect(invalidate.mock.calls.map(([filters]) => filters?.queryKey)).toEqual([
      taskKeys.detail("a"),
      taskKeys.detail("a"),
    ]);
    stop();
    live.dispose();
  });

  it("reads an open gallery again when a download lands or is cleaned up, not on progress", async () => {
    const client = createQueryClient();
    const fetches = vi.fn(async () => list());
    const observer = new InfiniteQueryObserver(client, {
      queryKey: libraryKeys.gallery({ status: "completed" }),
      queryFn: fetches,
      initialPageParam: 0,
      getNextPageParam: () => undefined,
    });
    const stop = observer.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(0);
    const live = createLiveTaskCache(client);

    live.push(update("a", 50));
    await vi.advanceTimersByTimeAsync(300);
    expect(fetches).toHaveBeenCalledTimes(1);
    live.push(update("a", 100, { status: "completed", downloadStatus: "completed" }));
    await vi.advanceTimersByTimeAsync(300);
    expect(fetches).toHaveBeenCalledTimes(2);
    live.push(update("b", 100, { status: "completed", downloadStatus: "removed" }));
    await vi.advanceTimersByTimeAsync(REFRESH_GAP_MS);
    expect(fetches).toHaveBeenCalledTimes(3);
    stop();
    live.dispose();
  });

  it("drops what is queued when disposed", async () => {
    const client = createQueryClient();
    client.setQueryData(taskKeys.detail("a"), task("a"));
    const live = createLiveTaskCache(client);
    live.push(update("a", 99));
    live.dispose();
    await vi.advanceTimersByTimeAsync(1000);
    expect(client.getQueryData<Task>(taskKeys.detail("a"))?.progress).toBe(40);
  });
});
