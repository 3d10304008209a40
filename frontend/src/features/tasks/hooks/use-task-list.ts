import { useCallback, useEffect, useMemo } from "react";
import { useAddressParams } from "@/hooks/use-address-params";
import type { Task } from "@/lib/types";
import { useTasksQuery } from "../api/get-tasks";
import { readListView, writeListView, type ListView, type StatusFilter } from "../lib/list-address";
import { pageCount } from "../lib/pager";

export { PAGE_SIZES, STATUS_FILTERS, type StatusFilter } from "../lib/list-address";

const newestFirst = (tasks: readonly Task[]) =>
  [...tasks].sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt));

/** The list's filter, paging and data; live updates reach the data through the query cache. */
export function useTaskList(search = "") {
  const [params, setParams] = useAddressParams();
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
  const { data, refetch, isFetching } = query;
  // A live update gives its task a new record and leaves the others as they were.
  const tasks = useMemo(() => newestFirst(data?.items ?? []), [data]);

  const total = Number(data?.total) || 0;
  const pages = pageCount(total, pageSize);
  // After deletions the current page may lie past the end.
  useEffect(() => {
    if (data && page > pages) show({ page: pages }, true);
  }, [data, page, pages, show]);

  return {
    tasks,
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
