import { useCallback } from "react";
import { useSearchParams, type NavigateOptions } from "react-router";

// The router lands an address change in a transition, a moment after it is asked for. A second
// change asked for before the first has landed must build on the first, not on the address the
// page was last drawn with, or the first is lost. These are the changes asked for here and not yet
// shown, oldest first; one address per window, so every hook that writes to it shares them.
let pending: string[] = [];
let lastShown: string | null = null;

function settle(shown: string) {
  const at = pending.indexOf(shown);
  if (at >= 0) pending = pending.slice(at + 1);
  // The address moved to one not asked for here (back, forward, a link): nothing pending holds.
  else if (shown !== lastShown) pending = [];
  lastShown = shown;
}

export type AddressChange = (prev: URLSearchParams) => URLSearchParams;

/** The address's query and a way to change it that never loses a change made a moment before. */
export function useAddressParams() {
  const [params, setParams] = useSearchParams();
  const shown = params.toString();
  settle(shown);
  const change = useCallback(
    (edit: AddressChange, options?: NavigateOptions) => {
      const next = edit(new URLSearchParams(pending.at(-1) ?? shown));
      pending.push(next.toString());
      void setParams(next, options);
    },
    [shown, setParams],
  );
  return [params, change] as const;
}
