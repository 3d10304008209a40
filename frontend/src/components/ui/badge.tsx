import { cva, type VariantProps } from "class-variance-authority";
import type { ComponentProps } from "react";
import { cn } from "@/lib/utils";

export const badgeVariants = cva(
  "inline-flex shrink-0 items-center gap-1 whitespace-nowrap rounded-full border px-2 py-0.5 text-xs font-medium [&_svg]:size-3",
  {
    variants: {
      tone: {
        gold: "border-gold-400/30 bg-gold-400/10 text-gold-400",
        grey: "border-zinc-500/30 bg-zinc-500/10 text-zinc-500 dark:text-zinc-400",
        slate:
          "border-slate-400/40 bg-slate-500/10 text-slate-600 dark:border-slate-400/30 dark:bg-slate-400/10 dark:text-slate-300",
        blue: "border-blue-500/30 bg-blue-500/10 text-blue-600 dark:text-blue-400",
        yellow: "border-yellow-500/30 bg-yellow-500/10 text-yellow-600 dark:text-yellow-400",
        green: "border-emerald-500/30 bg-emerald-500/10 text-emerald-600 dark:text-emerald-400",
        red: "border-red-500/30 bg-red-500/10 text-red-600 dark:text-red-400",
        purple: "border-purple-500/30 bg-purple-500/10 text-purple-600 dark:text-purple-400",
        outline: "border-border text-muted-foreground",
      },
    },
    defaultVariants: { tone: "gold" },
  },
);

export function Badge({ className, tone, ...props }: ComponentProps<"span"> & VariantProps<typeof badgeVariants>) {
  return <span data-slot="badge" className={cn(badgeVariants({ tone }), className)} {...props} />;
}
