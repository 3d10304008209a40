export type BrowserPermission = "granted" | "denied" | "default" | "unsupported";

/** The pages inside the desktop program's window: its bridge is there, and it notifies itself. */
export function inDesktopWindow(): boolean {
  return typeof window !== "undefined" && "reelvane" in window;
}

export function browserPermission(): BrowserPermission {
  if (typeof window === "undefined" || !("Notification" in window)) return "unsupported";
  return Notification.permission;
}
