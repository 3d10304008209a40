import { useCallback, useEffect } from "react";
import { useSearchParams } from "react-router";
import { useShallow } from "zustand/react/shallow";
import { taskIdsNewestFirst, useTaskStore } from "@/stores/tasks";
import { useTasksQuery } from "../api/get-tasks";
import { readListView, writeListView, type ListView, type StatusFilter } from "../lib/list-address";
import { pageCount } from "../lib/pager";

export { PAGE_SIZES, STATUS_FILTERS, type StatusFilter } from "../lib/list-address";
/** Updates naming unknown tasks fetch the list again at most this often. */
export const REFRESH_GAP_MS = 1_000;

/** The list's filter, paging and data: each answer replaces the task store, which the list shows. */
export function useTaskList(search = "") {
  const [params, setParams] = useSearchParams();
  const { status, pageSize, page } = readListView(params);
  // Each choice is a step back can undo; corrections the list makes by itself are not.
  const show = useCallback(
    (change: Partial<ListView>, replace = false) => setParams((prev) => writeListView(prev, change), { replace }),
    [setParams],
  );
  const setPage = useCallback((next: number) => show({ page: next }), [show]);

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
    if (data && page > pages) show({ page: pages }, true);
  }, [data, page, pages, show]);

  return {
    taskIds,
    total,
    pages,
    page,
    setPage,
    pageSize,
    setPageSize: (size: number) => show({ pageSize: size, page: 1 }),
    status,
    setStatus: (next: StatusFilter) => show({ status: next, page: 1 }),
    clearStatus: () => show({ status: "all", page: 1 }),
    isFirstLoad: query.isPending,
    error: query.isError ? query.error : null,
    isFetching,
    refetch,
  };
}
