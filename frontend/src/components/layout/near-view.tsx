import { Suspense, useEffect, useRef, useState, type ReactNode } from "react";
import { Card } from "@/components/ui/card";
import { cn } from "@/lib/utils";

// How far below the window a section starts loading: the program serves its code from this
// machine, so a short lead has it there before it is scrolled into view.
const AHEAD = "200px 0px";

/**
 * A section far down a page, rendered (and its code fetched) only once its place nears the window:
 * a first visit that never scrolls there downloads none of it. The placeholder keeps its room.
 */
export function NearView({
  children,
  placeholderClassName = "h-64",
}: {
  children: ReactNode;
  placeholderClassName?: string;
}) {
  const place = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(false);
  useEffect(() => {
    const at = place.current;
    if (near || !at) return;
    if (typeof IntersectionObserver === "undefined") return setNear(true);
    const watch = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && setNear(true), {
      rootMargin: AHEAD,
    });
    watch.observe(at);
    return () => watch.disconnect();
  }, [near]);

  const placeholder = (
    <Card
      ref={near ? undefined : place}
      aria-busy="true"
      data-pending-section=""
      className={cn("animate-pulse", placeholderClassName)}
    />
  );
  return near ? <Suspense fallback={placeholder}>{children}</Suspense> : placeholder;
}
