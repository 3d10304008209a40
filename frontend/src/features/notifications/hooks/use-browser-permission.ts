import { useCallback, useEffect, useState } from "react";
import { browserPermission, type BrowserPermission } from "../lib/environment";

/** The browser's notification permission, and a request for it (only ever from a click). */
export function useBrowserPermission() {
  // The pre-rendered page knows no browser; the real state comes after hydration.
  const [permission, setPermission] = useState<BrowserPermission>("unsupported");
  useEffect(() => setPermission(browserPermission()), []);

  const request = useCallback(async () => {
    if (browserPermission() === "unsupported") return;
    try {
      setPermission(await Notification.requestPermission());
    } catch {
      setPermission(browserPermission());
    }
  }, []);

  return { permission, request };
}
