import { useSyncExternalStore } from "react";
import { browserPermission, requestBrowserPermission, subscribePermission } from "../lib/environment";

/** The browser's notification permission (the pre-rendered page knows no browser). */
export function useBrowserPermission() {
  return useSyncExternalStore(subscribePermission, browserPermission, () => "unsupported" as const);
}

/** Asks the browser; only ever from a click. */
export const requestPermission = () => requestBrowserPermission().catch(() => undefined);
