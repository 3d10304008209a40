import { useQuery } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { settingsKeys } from "@/lib/query-keys";
import type { HeaderSettings } from "@/lib/types";

/** The header link and QR settings, read again on every mount; none after a failed read. */
export function useHeaderSettings(): HeaderSettings | null {
  const query = useQuery({
    queryKey: settingsKeys.current(),
    queryFn: api.getSettings,
    refetchOnMount: "always",
  });
  if (query.isError) return null;
  return query.data?.header ?? null;
}
