import { useBrowserNotifications } from "../hooks/use-browser-notifications";

/** Mounted once for the whole document; shows nothing itself. */
export function BrowserNotifications() {
  useBrowserNotifications();
  return null;
}
