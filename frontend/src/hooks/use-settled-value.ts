import { useEffect, useState } from "react";

/**
 * `value` once it has stayed the same for `ms`: a field being typed into asks the program once
 * when the typing pauses, not at every key. Compared by `Object.is`, so pass a text or a number.
 */
export function useSettledValue<T>(value: T, ms: number): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    if (Object.is(value, settled)) return;
    const timer = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(timer);
  }, [value, settled, ms]);
  return settled;
}
