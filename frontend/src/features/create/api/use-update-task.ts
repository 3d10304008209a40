import { useMutation, useQueryClient } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { queueKeys, taskKeys } from "@/lib/query-keys";
import type { TaskChange } from "@/lib/types";

/** Changes a queued task's request fields; the program refuses once the task has been sent. */
export function useUpdateTask() {
  const qc = useQueryClient();
  return useMutation({
    mutationFn: ({ id, change }: { id: string; change: TaskChange }) => api.updateTask(id, change),
    onSettled: () =>
      Promise.all([
        qc.invalidateQueries({ queryKey: taskKeys.all }),
        qc.invalidateQueries({ queryKey: queueKeys.all }),
      ]),
  });
}
