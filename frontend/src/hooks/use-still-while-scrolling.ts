import { useEffect } from "react";

// Moving decoration behind a scrolled list makes every scrolled frame draw it again. While anything
// on the page scrolls, and for a moment after, the root carries `className` so the decoration can
// hold still.
export function useStillWhileScrolling(className = "page-scrolling", settleMs = 250) {
  useEffect(() => {
    const root = document.documentElement;
    let timer: number | undefined;
    const settle = () => {
      timer = undefined;
      root.classList.remove(className);
    };
    const onScroll = () => {
      if (timer === undefined) root.classList.add(className);
      else window.clearTimeout(timer);
      timer = window.setTimeout(settle, settleMs);
    };
    // Scroll events of inner boxes do not bubble, but they pass the document while capturing.
    document.addEventListener("scroll", onScroll, { capture: true, passive: true });
    return () => {
      document.removeEventListener("scroll", onScroll, { capture: true });
      if (timer !== undefined) window.clearTimeout(timer);
      root.classList.remove(className);
    };
  }, [className, settleMs]);
}
