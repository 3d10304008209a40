import { useQuery } from "@tanstack/react-query";
import { t } from "@/i18n";
import { api } from "@/lib/api";
import { providerKeys, settingsKeys } from "@/lib/query-keys";
import type { Defaults } from "@/lib/types";
import { FALLBACK_DEFAULTS } from "@/lib/providers";

// Both are loaded once per document: a catalogue that failed is asked for again on the next visit,
// failed defaults give way to the fallback for good.

export function useProvidersConfig() {
  return useQuery({
    queryKey: providerKeys.config(),
    queryFn: async () => {
      try {
        return await api.getProvidersConfig();
      } catch (err) {
        console.warn(t.create.catalogueConsole, err);
        throw err;
      }
    },
    staleTime: Infinity,
  });
}

export function useDefaults() {
  return useQuery({
    queryKey: settingsKeys.defaults(),
    queryFn: async (): Promise<Defaults> => {
      try {
        return await api.getDefaults();
      } catch (err) {
        console.warn(t.create.defaultsConsole, err);
        return FALLBACK_DEFAULTS;
      }
    },
    staleTime: Infinity,
  });
}
