import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { taskKeys } from "@/lib/query-keys";
import type { TaskQuery } from "@/lib/types";

export const LIST_REFRESH_MS = 30_000;

export function useTasksQuery(query: TaskQuery) {
  return useQuery({
    queryKey: taskKeys.list(query),
    queryFn: () => api.getTasks(query),
    refetchInterval: LIST_REFRESH_MS,
    refetchOnMount: "always",
    // The old page stays on screen while the next one loads.
    placeholderData: keepPreviousData,
  });
}
