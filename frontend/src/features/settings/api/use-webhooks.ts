import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { settingsKeys } from "@/lib/query-keys";
import type { WebhookTarget } from "@/lib/types";

/** The last attempt sent to each target, read again every few seconds while the page is open. */
export function useWebhookResults() {
  return useQuery({ queryKey: settingsKeys.webhookResults(), queryFn: api.getWebhookResults, refetchInterval: 5000 });
}

/** Saves the whole list alone; the settings come back with the ids and masked secrets. */
export function useSaveWebhooks() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (webhooks: WebhookTarget[]) => api.saveSettings({ webhooks }),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: settingsKeys.current() }),
  });
}

export function useTestWebhook() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: api.testWebhook,
    onSettled: () => queryClient.invalidateQueries({ queryKey: settingsKeys.webhookResults() }),
  });
}
