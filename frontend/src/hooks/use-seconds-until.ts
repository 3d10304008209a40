import { useEffect, useState } from "react";

const secondsLeft = (at: number | null) => (at === null ? null : Math.max(0, Math.ceil((at - Date.now()) / 1000)));

/** Whole seconds left until `at` (ms since the epoch), counting down while shown; null without a time. */
export function useSecondsUntil(at: number | null): number | null {
  const [seconds, setSeconds] = useState(() => secondsLeft(at));
  useEffect(() => {
    setSeconds(secondsLeft(at));
    if (at === null) return;
    const timer = setInterval(() => setSeconds(secondsLeft(at)), 250);
    return () => clearInterval(timer);
  }, [at]);
  return seconds;
}
