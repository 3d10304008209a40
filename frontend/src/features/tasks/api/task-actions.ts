import { useMutation, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { queueKeys, statsKeys, taskKeys } from "@/lib/query-keys";

// A cancel, retry or delete can change what the queue holds as well.
const refreshTasks = (qc: QueryClient) =>
  Promise.all([
    qc.invalidateQueries({ queryKey: taskKeys.all }),
    qc.invalidateQueries({ queryKey: statsKeys.all }),
    qc.invalidateQueries({ queryKey: queueKeys.all }),
  ]);

export function useTriggerPoll() {
  const qc = useQueryClient();
  return useMutation({ mutationFn: (id: string) => api.triggerPoll(id), onSuccess: () => refreshTasks(qc) });
}

export function useTriggerDownload() {
  const qc = useQueryClient();
  return useMutation({ mutationFn: (id: string) => api.triggerDownload(id), onSuccess: () => refreshTasks(qc) });
}

export function useCancelTask() {
  const qc = useQueryClient();
  return useMutation({ mutationFn: (id: string) => api.cancelTask(id), onSettled: () => refreshTasks(qc) });
}

export function useRetryTask() {
  const qc = useQueryClient();
  // Refreshed on failure too: a refused retry may still have reset the task's earlier outcome.
  return useMutation({ mutationFn: (id: string) => api.retryTask(id), onSettled: () => refreshTasks(qc) });
}

export function useOpenFolder() {
  return useMutation({ mutationFn: (filePath: string) => api.openFolder(filePath) });
}

export function useDeleteTask() {
  const qc = useQueryClient();
  return useMutation({
    mutationFn: (id: string) => api.deleteTask(id),
    onSuccess: (_, id) => {
      // Not waited for: the answer must not hold back the toast until the card has left the list.
      void qc.invalidateQueries({ queryKey: queueKeys.all });
      return Promise.all([
        qc.invalidateQueries({ queryKey: taskKeys.lists() }),
        qc.invalidateQueries({ queryKey: statsKeys.all }),
        // The detail view leaves at once; it must not fetch the task it just removed.
        qc.invalidateQueries({ queryKey: taskKeys.detail(id), refetchType: "none" }),
      ]);
    },
  });
}

export function useDeleteAllTasks() {
  const qc = useQueryClient();
  return useMutation({ mutationFn: () => api.deleteAllTasks(), onSuccess: () => refreshTasks(qc) });
}
