import { useSyncExternalStore } from "react";

export const MINUTE_MS = 60_000;

// One timer for every subscriber, running only while someone listens: the estimate lines of a
// hundred cards redraw once a minute together, not each on its own clock.
let now = Date.now();
const listeners = new Set<() => void>();
let timer: ReturnType<typeof setInterval> | undefined;

function subscribe(listener: () => void) {
  listeners.add(listener);
  if (!timer) {
    now = Date.now();
    timer = setInterval(() => {
      now = Date.now();
      for (const notify of listeners) notify();
    }, MINUTE_MS);
  }
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && timer) {
      clearInterval(timer);
      timer = undefined;
    }
  };
}

/** The current time in milliseconds, updated once a minute. */
export function useMinuteNow(): number {
  return useSyncExternalStore(
    subscribe,
    () => now,
    () => now,
  );
}
