import { useCallback, useEffect, useRef, useState } from "react";
import { useAddressParams } from "@/hooks/use-address-params";

export const SEARCH_DEBOUNCE_MS = 300;
export const SEARCH_PARAM = "q";

/**
 * The search box's text and the term it settles into in the address (?q=) after a pause in
 * typing, so that reloading or going back keeps the search. The address is replaced, not pushed:
 * typing leaves no trail of history entries.
 */
export function useSearchTerm() {
  const [params, setParams] = useAddressParams();
  const term = params.get(SEARCH_PARAM) ?? "";
  const [input, setInput] = useState(term);

  const write = useCallback(
    (value: string) =>
      setParams(
        (prev) => {
          const next = new URLSearchParams(prev);
          if (value) next.set(SEARCH_PARAM, value);
          else next.delete(SEARCH_PARAM);
          // A new term's matches start at their first page.
          if (value !== (prev.get(SEARCH_PARAM) ?? "")) next.delete("page");
          return next;
        },
        { replace: true },
      ),
    [setParams],
  );

  // The address changed from outside (back, forward, a link): the box follows it.
  const shown = useRef(term);
  useEffect(() => {
    if (term === shown.current) return;
    shown.current = term;
    setInput(term);
  }, [term]);

  useEffect(() => {
    const value = input.trim();
    if (value === term) return;
    const timer = setTimeout(() => {
      shown.current = value;
      write(value);
    }, SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [input, term, write]);

  const clear = useCallback(() => {
    setInput("");
    shown.current = "";
    write("");
  }, [write]);

  return { input, setInput, term, clear };
}
