import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { libraryKeys, taskKeys } from "@/lib/query-keys";
import type { Task, TaskMarks } from "@/lib/types";

/** Sets a task's star or tags; every list, the gallery and the detail view read the task again. */
export function useMarkTask() {
  const qc = useQueryClient();
  return useMutation({
    mutationFn: ({ id, marks }: { id: string; marks: TaskMarks }) => api.updateTask(id, marks),
    onSuccess: (task: Task) => {
      qc.setQueryData<Task>(taskKeys.detail(task.id), (old) => (old ? { ...old, ...task } : old));
      return Promise.all([
        qc.invalidateQueries({ queryKey: taskKeys.lists() }),
        qc.invalidateQueries({ queryKey: taskKeys.galleries() }),
        qc.invalidateQueries({ queryKey: libraryKeys.tags() }),
      ]);
    },
  });
}

export function useTags(enabled = true) {
  return useQuery({ queryKey: libraryKeys.tags(), queryFn: api.getTags, staleTime: 30_000, enabled });
}
