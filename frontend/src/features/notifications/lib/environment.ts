export type BrowserPermission = "granted" | "denied" | "default" | "unsupported";

/** The pages inside the desktop program's window: its bridge is there, and it notifies itself. */
export function inDesktopWindow(): boolean {
  return typeof window !== "undefined" && "reelvane" in window;
}

export function browserPermission(): BrowserPermission {
  if (typeof window === "undefined" || !("Notification" in window)) return "unsupported";
  return Notification.permission;
}

// The browser fires no event when its permission changes; the page's own request tells here.
const listeners = new Set<() => void>();

export function subscribePermission(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export async function requestBrowserPermission(): Promise<void> {
  if (browserPermission() === "unsupported") return;
  try {
    await Notification.requestPermission();
  } finally {
    for (const listener of [...listeners]) listener();
  }
}
