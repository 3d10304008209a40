import { useQuery } from "@tanstack/react-query";
import { useLiveSocketOpen } from "@/hooks/use-live-updates";
import { api } from "@/lib/api";
import { taskKeys } from "@/lib/query-keys";
import { statusDisplay } from "../lib/status";

/** How often a running task is read again while no live updates arrive (the socket is down). */
export const DETAIL_REFRESH_MS = 5_000;

/** One task; live updates keep it current through the query cache. */
export function useTaskQuery(id: string) {
  const live = useLiveSocketOpen();
  return useQuery({
    queryKey: taskKeys.detail(id),
    queryFn: () => api.getTask(id),
    refetchOnMount: "always",
    refetchInterval: (query) =>
      !live && query.state.data && statusDisplay(query.state.data.status).inFlight ? DETAIL_REFRESH_MS : false,
  });
}
