import { useMutation, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useEffect } from "react";
import { api } from "@/lib/api";
import { liveUpdates, type MessageHandler } from "@/lib/live-updates";
import { queueKeys, statsKeys, taskKeys } from "@/lib/query-keys";
import type { QueueState } from "@/lib/types";
import { queueBusy } from "../lib/queue-view";

// Sending moves fast; an empty queue is looked at now and then in case another page fills it.
export const QUEUE_BUSY_MS = 3_000;
export const QUEUE_IDLE_MS = 15_000;

// The program announces a pause or a resume, from any window or script, at once.
const PAUSE_EVENTS = new Set(["queue_paused", "queue_resumed"]);

export function useQueueState(enabled = true) {
  const qc = useQueryClient();
  useEffect(() => {
    if (!enabled) return;
    const handler: MessageHandler = (type) => {
      if (PAUSE_EVENTS.has(type)) void qc.invalidateQueries({ queryKey: queueKeys.all });
    };
    liveUpdates.addMessageHandler(handler);
    return () => liveUpdates.removeMessageHandler(handler);
  }, [enabled, qc]);
  return useQuery({
    queryKey: queueKeys.all,
    queryFn: api.getQueue,
    enabled,
    refetchInterval: (query) => (queueBusy(query.state.data) ? QUEUE_BUSY_MS : QUEUE_IDLE_MS),
  });
}

/** The key's failed tasks, the count "重试全部失败" names; shared with the dashboard's read. */
export function useFailedCount(enabled = true) {
  const { data } = useQuery({
    queryKey: statsKeys.byProvider(),
    queryFn: () => api.getStats(),
    enabled,
    // Tasks fail in the background too, as the queue sends them.
    refetchInterval: QUEUE_IDLE_MS,
    select: (stats) => Number(stats.failed) || 0,
  });
  return data ?? 0;
}

const refreshQueue = (qc: QueryClient) =>
  Promise.all([
    qc.invalidateQueries({ queryKey: queueKeys.all }),
    qc.invalidateQueries({ queryKey: taskKeys.all }),
    qc.invalidateQueries({ queryKey: statsKeys.all }),
  ]);

export interface PauseChange {
  pause: boolean;
  /** One provider's sending, or the whole queue's. */
  provider?: string;
}

export function usePauseQueue() {
  const qc = useQueryClient();
  return useMutation({
    mutationFn: ({ pause, provider }: PauseChange) => (pause ? api.pauseQueue(provider) : api.resumeQueue(provider)),
    // The answer says nothing of the state: it is read again, so the bar shows what the program holds.
    onSettled: () => qc.invalidateQueries({ queryKey: queueKeys.all }),
    onSuccess: (_, change) =>
      qc.setQueryData<QueueState>(queueKeys.all, (state) => (state ? withPause(state, change) : state)),
  });
}

/** The state as the change leaves it, shown until the program's own answer arrives. */
export function withPause(state: QueueState, { pause, provider }: PauseChange): QueueState {
  if (!provider) return { ...state, paused: pause, pauseReason: pause ? "user" : null };
  const others = (state.pausedProviders ?? []).filter((p) => p !== provider);
  return { ...state, pausedProviders: pause ? [...others, provider] : others };
}

export function useRetryFailed() {
  const qc = useQueryClient();
  return useMutation({ mutationFn: () => api.retryFailed(), onSettled: () => refreshQueue(qc) });
}

export function useMoveToFront() {
  const qc = useQueryClient();
  return useMutation({ mutationFn: (id: string) => api.moveTask(id, "front"), onSettled: () => refreshQueue(qc) });
}
