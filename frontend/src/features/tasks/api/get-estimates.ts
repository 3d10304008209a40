import { useQuery } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { estimateKeys } from "@/lib/query-keys";
import type { Estimate } from "@/lib/types";

/** Estimates move slowly: asked for at most once a minute, whatever number of cards show them. */
export const ESTIMATES_STALE_MS = 60_000;

const byModel = (provider: string, model: string) => (list: Estimate[]) =>
  list.find((e) => e.provider === provider && e.model === model)?.medianSeconds;

/** The typical seconds from submission to completion for this provider and model, once known. */
export function useEstimate(provider: string | undefined, model: string | undefined): number | undefined {
  const { data } = useQuery({
    queryKey: estimateKeys.all,
    queryFn: api.getEstimates,
    staleTime: ESTIMATES_STALE_MS,
    refetchInterval: ESTIMATES_STALE_MS,
    enabled: Boolean(provider && model),
    select: byModel(provider ?? "", model ?? ""),
  });
  return data;
}
