import { lazy, Suspense, useEffect } from "react";
import { loadToasts, prefetchToastsOnFirstUse, useToastsRequested } from "./toast";

const Toaster = lazy(() => loadToasts().then((m) => ({ default: m.Toaster })));

/** The page's toast stack, mounted with the first toast. */
export function Toasts() {
  useEffect(() => prefetchToastsOnFirstUse(document), []);
  return useToastsRequested() ? (
    <Suspense fallback={null}>
      <Toaster />
    </Suspense>
  ) : null;
}
