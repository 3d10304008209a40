import { ChevronDownIcon } from "lucide-react";
import type { ComponentProps, ReactNode } from "react";
import { cn } from "@/lib/utils";

/** The browser's own select, dressed like the Radix one; it costs no script. */
export function NativeSelect({ className, icon, children, ...props }: ComponentProps<"select"> & { icon?: ReactNode }) {
  return (
    <div className={cn("relative flex items-center", className)}>
      {icon && <span className="pointer-events-none absolute left-3 flex items-center">{icon}</span>}
      <select
        data-slot="native-select"
        className={cn(
          "h-9 w-full cursor-pointer appearance-none rounded-lg border border-input bg-muted pr-9 text-sm text-foreground outline-none focus-visible:border-gold-400/60 focus-visible:ring-[3px] focus-visible:ring-ring/40 disabled:cursor-not-allowed disabled:opacity-50 [&>option]:bg-popover [&>option]:text-popover-foreground",
          icon ? "pl-8" : "pl-3",
        )}
        {...props}
      >
        {children}
      </select>
      <ChevronDownIcon className="pointer-events-none absolute right-3 size-4 opacity-60" />
    </div>
  );
}
