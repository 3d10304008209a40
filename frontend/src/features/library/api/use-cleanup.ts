import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { libraryKeys, statsKeys, taskKeys } from "@/lib/query-keys";
import type { CleanupRequest } from "@/lib/types";

export function useCleanup() {
  const qc = useQueryClient();
  return useMutation({
    mutationFn: (req: CleanupRequest) => api.cleanup(req),
    onSuccess: (result) => {
      if (result.dryRun) return;
      return Promise.all([
        qc.invalidateQueries({ queryKey: taskKeys.all }),
        qc.invalidateQueries({ queryKey: statsKeys.all }),
        qc.invalidateQueries({ queryKey: libraryKeys.storage() }),
      ]);
    },
  });
}

export function useStorage() {
  return useQuery({ queryKey: libraryKeys.storage(), queryFn: api.getStorage, refetchInterval: 60_000 });
}
