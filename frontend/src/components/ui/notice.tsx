import type { LucideIcon } from "lucide-react";
import type { ComponentProps, ReactNode } from "react";
import { cn } from "@/lib/utils";

const TONES = {
  emerald: {
    edge: "border-emerald-500/30",
    stripe: "from-emerald-400 to-emerald-600",
    icon: "bg-emerald-500/15 text-emerald-600 dark:text-emerald-400",
  },
  yellow: {
    edge: "border-yellow-500/40",
    stripe: "from-yellow-400 to-yellow-600",
    icon: "bg-yellow-500/15 text-yellow-600 dark:text-yellow-400",
  },
} as const;

interface NoticeProps extends Omit<ComponentProps<"section">, "title"> {
  tone: keyof typeof TONES;
  icon: LucideIcon;
  title: ReactNode;
  /** Buttons or links at the end, under the text on a phone. */
  actions?: ReactNode;
}

/** A card that says where things stand, with a coloured edge, and what can be done about it. */
export function Notice({ tone, icon: Icon, title, actions, children, className, ...props }: NoticeProps) {
  const look = TONES[tone];
  return (
    <section
      className={cn(
        "glass relative flex flex-col gap-4 overflow-hidden rounded-2xl p-5 sm:flex-row sm:items-center",
        look.edge,
        className,
      )}
      {...props}
    >
      <div className={cn("absolute inset-y-0 left-0 w-1 bg-gradient-to-b", look.stripe)} />
      <span className={cn("flex size-10 shrink-0 items-center justify-center rounded-xl", look.icon)}>
        <Icon className="size-5" />
      </span>
      <div className="flex-1 space-y-1">
        <h2 className="font-semibold">{title}</h2>
        <p className="text-sm text-muted-foreground">{children}</p>
      </div>
      {actions && <div className="flex flex-wrap gap-2 self-start sm:self-center">{actions}</div>}
    </section>
  );
}
