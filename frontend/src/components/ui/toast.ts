import { useSyncExternalStore } from "react";
import type { ExternalToast, toast as sonnerToast } from "sonner";

// The toast library and its styles are not in any page's first download: they are fetched as the
// reader starts using the page (see `prefetchToastsOnFirstUse`), or with the first toast if that
// comes sooner. Calls made while it downloads are shown in order once it is there.
type Loaded = typeof import("./sonner");
type Message = Parameters<typeof sonnerToast.success>[0];
type Kind = "success" | "error" | "info" | "warning";

let loading: Promise<Loaded> | undefined;
let requested = false;
const listeners = new Set<() => void>();

function fetchLibrary(): Promise<Loaded> {
  if (!loading) {
    loading = import("./sonner");
    // A failed download (the program was updated, the network hiccupped) is tried again next time.
    loading.catch(() => (loading = undefined));
  }
  return loading;
}

/** Downloads the toast library (once) and asks `Toasts` to mount its stack. */
export function loadToasts(): Promise<Loaded> {
  if (!requested) {
    requested = true;
    for (const listener of listeners) listener();
  }
  return fetchLibrary();
}

const FIRST_USE = ["pointerdown", "keydown", "focusin"] as const;

/**
 * Fetches the library at the reader's first touch, key or focus: most toasts answer what the reader
 * did, and one that says the program cannot be reached must not depend on a download from it.
 * Returns the clean-up.
 */
export function prefetchToastsOnFirstUse(target: EventTarget): () => void {
  const stop = () => FIRST_USE.forEach((type) => target.removeEventListener(type, onUse, true));
  // A download that failed is tried again at the next use.
  const arm = () => FIRST_USE.forEach((type) => target.addEventListener(type, onUse, { capture: true, passive: true }));
  function onUse() {
    stop();
    fetchLibrary().catch(arm);
  }
  arm();
  return stop;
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
