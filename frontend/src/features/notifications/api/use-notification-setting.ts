import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { settingsKeys } from "@/lib/query-keys";

/** Whether notices are on (the settings' `notifications`, on unless it says false). */
export function useNotificationSetting() {
  const query = useQuery({ queryKey: settingsKeys.current(), queryFn: api.getSettings });
  return { enabled: query.data?.notifications !== false, loaded: query.data !== undefined };
}

/** Saves the switch alone and reads the settings again. */
export function useSaveNotificationSetting() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (notifications: boolean) => api.saveSettings({ notifications }),
    onSettled: () => queryClient.invalidateQueries({ queryKey: settingsKeys.current() }),
  });
}
