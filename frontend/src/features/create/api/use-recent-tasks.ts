import { useQuery } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { taskKeys } from "@/lib/query-keys";

export const RECENT_LIMIT = 5;
export const RECENT_REFRESH_MS = 10_000;

export function useRecentTasks(enabled: boolean) {
  return useQuery({
    queryKey: taskKeys.list({ limit: RECENT_LIMIT }),
    queryFn: () => api.getTasks({ limit: RECENT_LIMIT }),
    refetchInterval: RECENT_REFRESH_MS,
    enabled,
  });
}
