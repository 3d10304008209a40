import type { ReactNode } from "react";
import { cn } from "@/lib/utils";
import { Background } from "./background";
import { MainNav } from "./main-nav";
import { MobileNav } from "./mobile-nav";

interface PageFrameProps {
  children: ReactNode;
  /** The batch page sits in a narrower column under a purple first glow. */
  variant?: "default" | "batch";
}

export function PageFrame({ children, variant = "default" }: PageFrameProps) {
  return (
    <div className="relative isolate min-h-dvh">
      <Background accent={variant === "batch" ? "purple" : "gold"} />
      <MainNav />
      <main
        className={cn(
          "mx-auto w-full px-4 pt-6 pb-28 sm:px-6 lg:pt-10 lg:pb-16",
          variant === "batch" ? "max-w-4xl" : "max-w-6xl",
        )}
      >
        {children}
      </main>
      <MobileNav />
    </div>
  );
}
