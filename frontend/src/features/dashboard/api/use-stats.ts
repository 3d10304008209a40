import { useQuery } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { statsKeys } from "@/lib/query-keys";

const REFRESH_MS = 10_000;

/** The key's task counts, read only while `enabled` and then every 10 s. */
export function useStats(enabled: boolean) {
  return useQuery({
    queryKey: statsKeys.byProvider(),
    queryFn: () => api.getStats(),
    enabled,
    refetchInterval: enabled ? REFRESH_MS : false,
  });
}
