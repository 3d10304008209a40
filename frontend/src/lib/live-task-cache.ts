import { hashKey, notifyManager, type QueryClient, type QueryKey } from "@tanstack/react-query";
import { taskKeys } from "./query-keys";
import type { ListResult, Task, TaskUpdate } from "./types";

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

const GALLERY_CHANGES = new Set(["completed", "removed"]);

/** Updates naming tasks no open view holds fetch the lists again at most this often. */
export const REFRESH_GAP_MS = 1_000;
// A hidden window draws no frames; this timer still lands the updates.
const FRAME_FALLBACK_MS = 250;

/** Applies a live update to a task: the live fields take the update's values, absent ones vanish. */
export function mergeTaskUpdate(task: Task, data: TaskUpdate): Task {
  const merged: Record<string, unknown> = { ...task };
  for (const field of LIVE_FIELDS) {
    if (data[field] === undefined) delete merged[field];
    else merged[field] = data[field];
  }
  return merged as unknown as Task;
}

export interface LiveTaskCache {
  /** Takes an update; it lands at the next frame together with any others that arrive before it. */
  push: (data: TaskUpdate) => void;
  /** Drops what is queued and stops every timer. */
  dispose: () => void;
}

/**
 * Writes live task updates into the query cache, where the lists and the detail view read them.
 * A task no open view holds (a new one, or one on another page) refreshes the lists instead; a
 * stream of those must not become a stream of fetches, so each refresh joins a running fetch and
 * follows the previous one by at least `REFRESH_GAP_MS`. The open detail view also reads its whole
 * record again, as updates carry only the live fields, at the same pace.
 */
export function createLiveTaskCache(client: QueryClient, now: () => number = Date.now): LiveTaskCache {
  let queued = new Map<string, TaskUpdate>();
  let cancelFlush: (() => void) | null = null;
  const lastRefresh = new Map<string, number>();
  const pendingRefresh = new Map<string, ReturnType<typeof setTimeout>>();

  const refresh = (queryKey: QueryKey) => {
    const hash = hashKey(queryKey);
    if (pendingRefresh.has(hash)) return;
    const run = () => {
      pendingRefresh.delete(hash);
      lastRefresh.set(hash, now());
      void client.invalidateQueries({ queryKey }, { cancelRefetch: false });
    };
    const wait = (lastRefresh.get(hash) ?? -Infinity) + REFRESH_GAP_MS - now();
    if (wait <= 0) run();
    else pendingRefresh.set(hash, setTimeout(run, wait));
  };

  const write = (updates: Map<string, TaskUpdate>) => {
    const cache = client.getQueryCache();
    const held = new Set<string>();
    notifyManager.batch(() => {
      for (const query of cache.findAll({ queryKey: taskKeys.lists() })) {
        const list = query.state.data as ListResult | undefined;
        if (!list?.items) continue;
        let changed = false;
        const items = list.items.map((task) => {
          const update = updates.get(task.id);
          if (!update) return task;
          changed = true;
          if (query.isActive()) held.add(task.id);
          return mergeTaskUpdate(task, update);
        });
        // Only the live fields are newer; the answer as a whole keeps its age.
        if (changed) client.setQueryData(query.queryKey, { ...list, items }, { updatedAt: query.state.dataUpdatedAt });
      }
      for (const [id, update] of updates) {
        const query = cache.find<Task>({ queryKey: taskKeys.detail(id), exact: true });
        const task = query?.state.data;
        if (!query || !task) continue;
        client.setQueryData(query.queryKey, mergeTaskUpdate(task, update), { updatedAt: query.state.dataUpdatedAt });
        if (!query.isActive()) continue;
        held.add(id);
        refresh(query.queryKey);
      }
    });
    if ([...updates.keys()].some((id) => !held.has(id))) refresh(taskKeys.lists());
    // The gallery pages hold only kept files: a download that lands or is cleaned up changes its tiles.
    if ([...updates.values()].some((u) => GALLERY_CHANGES.has(u.downloadStatus))) refresh(taskKeys.galleries());
  };

  const flush = () => {
    cancelFlush?.();
    cancelFlush = null;
    const updates = queued;
    queued = new Map();
    // Each update carries every live field, so the last one per task says it all.
    if (updates.size > 0) write(updates);
  };

  return {
    push(data) {
      queued.delete(data.id);
      queued.set(data.id, data);
      if (cancelFlush) return;
      const frame = globalThis.requestAnimationFrame?.(flush);
      const timer = setTimeout(flush, FRAME_FALLBACK_MS);
      cancelFlush = () => {
        if (frame !== undefined) globalThis.cancelAnimationFrame(frame);
        clearTimeout(timer);
      };
    },
    dispose() {
      cancelFlush?.();
      cancelFlush = null;
      queued = new Map();
      for (const timer of pendingRefresh.values()) clearTimeout(timer);
      pendingRefresh.clear();
    },
  };
}
