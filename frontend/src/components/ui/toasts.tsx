import { lazy, Suspense } from "react";
import { loadToasts, useToastsRequested } from "./toast";

const Toaster = lazy(() => loadToasts().then((m) => ({ default: m.Toaster })));

/** The page's toast stack, mounted with the first toast. */
export function Toasts() {
  return useToastsRequested() ? (
    <Suspense fallback={null}>
      <Toaster />
    </Suspense>
  ) : null;
}
