import { useCallback, useEffect, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { taskIdsNewestFirst, useTaskStore } from "@/stores/tasks";
import { useTasksQuery } from "../api/get-tasks";
import { pageCount } from "../lib/pager";

export const STATUS_FILTERS = ["all", "pending", "processing", "completed", "failed", "cancelled"] as const;
export type StatusFilter = (typeof STATUS_FILTERS)[number];
export const PAGE_SIZES = [10, 25, 50, 100] as const;
/** Updates naming unknown tasks fetch the list again at most this often. */
export const REFRESH_GAP_MS = 1_000;

/** The list's filter, paging and data: each answer replaces the task store, which the list shows. */
export function useTaskList(search = "") {
  const [status, setStatusState] = useState<StatusFilter>("all");
  const [pageSize, setPageSizeState] = useState<number>(25);
  // A new search term starts again at page 1, in the same render that asks for it.
  const [paging, setPaging] = useState({ search, page: 1 });
  const page = paging.search === search ? paging.page : 1;
  const setPage = useCallback((next: number) => setPaging({ search, page: next }), [search]);

  const query = useTasksQuery({
    status: status === "all" ? undefined : status,
    q: search || undefined,
    limit: pageSize,
    offset: (page - 1) * pageSize,
  });
  const { data, dataUpdatedAt, refetch, isFetching } = query;

  const setTasks = useTaskStore((s) => s.setTasks);
  useEffect(() => {
    if (data) setTasks(data.items ?? []);
  }, [data, dataUpdatedAt, setTasks]);

  // A stream of updates for tasks elsewhere must not become a stream of fetches: one fetch at a
  // time, joined rather than restarted, and a short gap after the last answer.
  const needsRefresh = useTaskStore((s) => s.needsRefresh);
  useEffect(() => {
    if (!needsRefresh || isFetching) return;
    const timer = setTimeout(
      () => {
        useTaskStore.getState().clearNeedsRefresh();
        void refetch({ cancelRefetch: false });
      },
      Math.max(0, dataUpdatedAt + REFRESH_GAP_MS - Date.now()),
    );
    return () => clearTimeout(timer);
  }, [needsRefresh, isFetching, dataUpdatedAt, refetch]);

  // Only the order is read here: each card follows its own record, so an update redraws one card.
  const taskIds = useTaskStore(useShallow((s) => taskIdsNewestFirst(s.tasks)));

  const total = Number(data?.total) || 0;
  const pages = pageCount(total, pageSize);
  // After deletions the current page may lie past the end.
  useEffect(() => {
    if (data && page > pages) setPage(pages);
  }, [data, page, pages, setPage]);

  return {
    taskIds,
    total,
    pages,
    page,
    setPage,
    pageSize,
    setPageSize: (size: number) => {
      setPageSizeState(size);
      setPage(1);
    },
    status,
    setStatus: (next: StatusFilter) => {
      setStatusState(next);
      setPage(1);
    },
    isFirstLoad: query.isPending,
    error: query.isError ? query.error : null,
    isFetching,
    refetch,
  };
}
