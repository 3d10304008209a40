import { ChevronLeft, ChevronRight, MoreHorizontal } from "lucide-react";
import type { ComponentProps } from "react";
import { cn } from "@/lib/utils";
import { buttonVariants } from "./button";

export function Pagination({ className, ...props }: ComponentProps<"nav">) {
  return <nav data-slot="pagination" className={cn("flex justify-center", className)} {...props} />;
}

export function PaginationContent({ className, ...props }: ComponentProps<"ul">) {
  return <ul className={cn("flex flex-row flex-wrap items-center gap-1", className)} {...props} />;
}

export const PaginationItem = (props: ComponentProps<"li">) => <li {...props} />;

export function PaginationButton({ className, isActive, ...props }: ComponentProps<"button"> & { isActive?: boolean }) {
  return (
    <button
      type="button"
      aria-current={isActive ? "page" : undefined}
      className={cn(
        buttonVariants({ variant: isActive ? "outline" : "ghost", size: "icon-sm" }),
        "min-w-8 tabular-nums",
        isActive &&
          "border-gold-400/50 bg-gold-400/15 text-gold-400 shadow-[0_0_16px_-4px_var(--glow)] hover:bg-gold-400/20",
        className,
      )}
      {...props}
    />
  );
}

/** Previous or next; the word shows from 640 px up and the arrow alone below. */
export function PaginationStep({
  direction,
  label,
  className,
  ...props
}: ComponentProps<"button"> & { direction: "previous" | "next"; label: string }) {
  const Icon = direction === "previous" ? ChevronLeft : ChevronRight;
  return (
    <button
      type="button"
      aria-label={label}
      className={cn(buttonVariants({ variant: "ghost", size: "sm" }), "h-8 gap-1 px-2 sm:px-3", className)}
      {...props}
    >
      {direction === "previous" && <Icon />}
      <span className="hidden sm:inline">{label}</span>
      {direction === "next" && <Icon />}
    </button>
  );
}

export function PaginationEllipsis({ label, className, ...props }: ComponentProps<"span"> & { label: string }) {
  return (
    <span className={cn("flex size-8 items-center justify-center text-muted-foreground", className)} {...props}>
      <MoreHorizontal className="size-4" aria-hidden />
      <span className="sr-only">{label}</span>
    </span>
  );
}
