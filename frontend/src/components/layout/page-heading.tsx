import type { ReactNode } from "react";
import { cn } from "@/lib/utils";

interface PageHeadingProps {
  first: string;
  gold: string;
  children?: ReactNode;
  className?: string;
}

/** A page title whose second word is in gold, with an optional line under it. */
export function PageHeading({ first, gold, children, className }: PageHeadingProps) {
  return (
    <header className={cn("space-y-2", className)}>
      <h1 className="text-3xl font-bold tracking-tight sm:text-4xl">
        {first}
        <span className="text-gold-gradient">{gold}</span>
      </h1>
      {children && <p className="text-sm text-muted-foreground sm:text-base">{children}</p>}
    </header>
  );
}
