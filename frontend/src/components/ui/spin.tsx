import type { ReactNode } from "react";
import { cn } from "@/lib/utils";

/**
 * Turns the icon inside it. The turn sits on an HTML box because browsers hand animations of
 * those to the compositor, while a turning SVG is restyled and repainted on the main thread on
 * every frame: a list full of running tasks would keep that thread busy.
 */
export function Spin({ children, slow, className }: { children: ReactNode; slow?: boolean; className?: string }) {
  return (
    <span
      className={cn(
        "inline-flex shrink-0 items-center justify-center",
        slow ? "animate-[spin-turns_300s_linear_infinite]" : "animate-spin",
        className,
      )}
    >
      {children}
    </span>
  );
}
