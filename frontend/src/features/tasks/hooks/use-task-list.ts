import { useEffect, useMemo, useState } from "react";
import { useTaskStore } from "@/stores/tasks";
import { useTasksQuery } from "../api/get-tasks";
import { pageCount } from "../lib/pager";

export const STATUS_FILTERS = ["all", "pending", "processing", "completed", "failed"] as const;
export type StatusFilter = (typeof STATUS_FILTERS)[number];
export const PAGE_SIZES = [10, 25, 50, 100] as const;

/** The list's filter, paging and data: each answer replaces the task store, which the list shows. */
export function useTaskList() {
  const [status, setStatusState] = useState<StatusFilter>("all");
  const [pageSize, setPageSizeState] = useState<number>(25);
  const [page, setPage] = useState(1);

  const query = useTasksQuery({
    status: status === "all" ? undefined : status,
    limit: pageSize,
    offset: (page - 1) * pageSize,
  });
  const { data, dataUpdatedAt, refetch } = query;

  const setTasks = useTaskStore((s) => s.setTasks);
  useEffect(() => {
    if (data) setTasks(data.items ?? []);
  }, [data, dataUpdatedAt, setTasks]);

  const needsRefresh = useTaskStore((s) => s.needsRefresh);
  useEffect(() => {
    if (!needsRefresh) return;
    useTaskStore.getState().clearNeedsRefresh();
    void refetch();
  }, [needsRefresh, refetch]);

  const taskMap = useTaskStore((s) => s.tasks);
  // A new map means new contents: the store replaces it on every change.
  const tasks = useMemo(() => useTaskStore.getState().getTaskList(), [taskMap]);

  const total = Number(data?.total) || 0;
  const pages = pageCount(total, pageSize);
  // After deletions the current page may lie past the end.
  useEffect(() => {
    if (data && page > pages) setPage(pages);
  }, [data, page, pages]);

  return {
    tasks,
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
    isFetching: query.isFetching,
    refetch,
  };
}
