import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { settingsKeys } from "@/lib/query-keys";
import type { SettingsUpdate } from "@/lib/types";

/** The whole settings answer; the same read the top bar makes for its header link. */
export function useSettings() {
  return useQuery({
    queryKey: settingsKeys.current(),
    queryFn: api.getSettings,
    refetchOnMount: "always",
  });
}

/**
 * Saves, then reads the settings again (new keys come back masked) and answers that read; none
 * when only the read failed, since the save itself went through.
 */
export function useSaveSettings() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: async (update: SettingsUpdate) => {
      const answer = await api.saveSettings(update);
      const fresh = await queryClient
        .fetchQuery({ queryKey: settingsKeys.current(), queryFn: api.getSettings, staleTime: 0 })
        .catch(() => null);
      return { message: answer.message, settings: fresh };
    },
  });
}
