import { cloneElement, isValidElement, useId, type ReactElement, type ReactNode } from "react";
import { cn } from "@/lib/utils";

interface HintProps {
  content: ReactNode;
  children: ReactElement<{ "aria-describedby"?: string }>;
  align?: "start" | "center" | "end";
  className?: string;
}

/**
 * A tooltip drawn with CSS alone, shown on hover and keyboard focus. It costs no script, so
 * parts on every page (the navigation bar) use it; pages may use the Radix tooltip instead.
 */
export function Hint({ content, children, align = "center", className }: HintProps) {
  const id = useId();
  const trigger = isValidElement(children) ? cloneElement(children, { "aria-describedby": id }) : children;
  return (
    <span className={cn("group/hint relative inline-flex", className)}>
      {trigger}
      <span
        role="tooltip"
        id={id}
        className={cn(
          "pointer-events-none invisible absolute top-full z-50 mt-2 w-max max-w-xs rounded-lg border border-border bg-popover px-3 py-1.5 text-xs text-popover-foreground opacity-0 shadow-lg transition-opacity duration-150 group-focus-within/hint:visible group-focus-within/hint:opacity-100 group-hover/hint:visible group-hover/hint:opacity-100",
          align === "start" && "left-0",
          align === "center" && "left-1/2 -translate-x-1/2",
          align === "end" && "right-0",
        )}
      >
        {content}
      </span>
    </span>
  );
}
