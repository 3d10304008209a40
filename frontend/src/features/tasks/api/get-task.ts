import { useQuery } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { taskKeys } from "@/lib/query-keys";
import { statusDisplay } from "../lib/status";

export const DETAIL_REFRESH_MS = 5_000;

export function useTaskQuery(id: string) {
  return useQuery({
    queryKey: taskKeys.detail(id),
    queryFn: () => api.getTask(id),
    refetchOnMount: "always",
    refetchInterval: (query) => (query.state.data && statusDisplay(query.state.data.status).inFlight ? DETAIL_REFRESH_MS : false),
  });
}
