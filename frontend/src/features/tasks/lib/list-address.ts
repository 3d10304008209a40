// The list's view lives in the address (/tasks?status=failed&page=3&size=50), so reloading, going
// back and a shared link all show the same page. Values the list does not offer read as defaults.

export const STATUS_FILTERS = ["all", "queued", "pending", "processing", "completed", "failed", "cancelled"] as const;
export type StatusFilter = (typeof STATUS_FILTERS)[number];
export const PAGE_SIZES = [10, 25, 50, 100] as const;
export const DEFAULT_PAGE_SIZE = 25;

export interface ListView {
  status: StatusFilter;
  page: number;
  pageSize: number;
}

export function readListView(params: URLSearchParams): ListView {
  const status = params.get("status") ?? "";
  const size = Number(params.get("size"));
  const page = Number(params.get("page"));
  return {
    status: (STATUS_FILTERS as readonly string[]).includes(status) ? (status as StatusFilter) : "all",
    pageSize: (PAGE_SIZES as readonly number[]).includes(size) ? size : DEFAULT_PAGE_SIZE,
    page: Number.isInteger(page) && page > 1 ? page : 1,
  };
}

/** The address's query with `change` applied; defaults are left out, other keys (the search) kept. */
export function writeListView(params: URLSearchParams, change: Partial<ListView>): URLSearchParams {
  const view = { ...readListView(params), ...change };
  const next = new URLSearchParams(params);
  const put = (key: string, value: string | number, fallback: string | number) => {
    if (value === fallback) next.delete(key);
    else next.set(key, String(value));
  };
  put("status", view.status, "all");
  put("size", view.pageSize, DEFAULT_PAGE_SIZE);
  put("page", view.page, 1);
  return next;
}
