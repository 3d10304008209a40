import { useEffect, useRef, useSyncExternalStore } from "react";
import { liveUpdates, type UpdateHandler } from "@/lib/live-updates";

interface LiveUpdateOptions {
  onTaskUpdate: UpdateHandler;
  enabled: boolean;
}

/** Holds one live-update subscription while `enabled`. */
export function useLiveUpdates({ onTaskUpdate, enabled }: LiveUpdateOptions) {
  const callback = useRef(onTaskUpdate);
  callback.current = onTaskUpdate;

  useEffect(() => {
    if (!enabled) return;
    const handler: UpdateHandler = (data) => callback.current(data);
    liveUpdates.addHandler(handler);
    return () => liveUpdates.removeHandler(handler);
  }, [enabled]);
}

export function useLiveSocketOpen(): boolean {
  return useSyncExternalStore(
    (listener) => liveUpdates.onOpenChange(listener),
    () => liveUpdates.isOpen,
    () => false,
  );
}
