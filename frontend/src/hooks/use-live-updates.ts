import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useSyncExternalStore } from "react";
import { createLiveTaskCache } from "@/lib/live-task-cache";
import { liveUpdates } from "@/lib/live-updates";

/** While `enabled`, holds the live subscription and writes its task updates into the query cache. */
export function useLiveTaskCache(enabled: boolean) {
  const client = useQueryClient();
  useEffect(() => {
    if (!enabled) return;
    const cache = createLiveTaskCache(client);
    liveUpdates.addHandler(cache.push);
    return () => {
      liveUpdates.removeHandler(cache.push);
      cache.dispose();
    };
  }, [enabled, client]);
}

export function useLiveSocketOpen(): boolean {
  return useSyncExternalStore(
    (listener) => liveUpdates.onOpenChange(listener),
    () => liveUpdates.isOpen,
    () => false,
  );
}
