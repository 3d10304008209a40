import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { costKeys } from "@/lib/query-keys";
import type { CostSettings } from "@/lib/types";

export function useCostSettings() {
  return useQuery({ queryKey: costKeys.settings(), queryFn: api.getCostSettings, refetchOnMount: "always" });
}

/** A save changes every estimate and the budget the spend is measured against. */
export function useSaveCostSettings() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (update: CostSettings) => api.saveCostSettings(update),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: costKeys.all }),
  });
}
