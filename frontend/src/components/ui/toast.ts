import { useSyncExternalStore } from "react";
import type { ExternalToast, toast as sonnerToast } from "sonner";

// The toast library and its styles are fetched with the first toast, not with every page: most
// visits show none. Calls made while it downloads are shown in order once it is there.
type Loaded = typeof import("./sonner");
type Message = Parameters<typeof sonnerToast.success>[0];
type Kind = "success" | "error" | "info" | "warning";

let loading: Promise<Loaded> | undefined;
let requested = false;
const listeners = new Set<() => void>();

/** Downloads the toast library (once) and asks `Toasts` to mount its stack. */
export function loadToasts(): Promise<Loaded> {
  if (!requested) {
    requested = true;
    for (const listener of listeners) listener();
  }
  if (!loading) {
    loading = import("./sonner");
    // A failed download (the program was updated, the network hiccupped) is tried again next time.
    loading.catch(() => (loading = undefined));
  }
  return loading;
}

const show =
  (kind: Kind) =>
  (message: Message, options?: ExternalToast): void => {
    loadToasts().then(
      (m) => m.toast[kind](message, options),
      (err: unknown) => console.error(err),
    );
  };

export const toast = { success: show("success"), error: show("error"), info: show("info"), warning: show("warning") };

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Whether a toast has been asked for yet: until then no stack is mounted. */
export function useToastsRequested(): boolean {
  return useSyncExternalStore(
    subscribe,
    () => requested,
    () => false,
  );
}
