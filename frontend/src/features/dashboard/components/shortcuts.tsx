import { ArrowRight, Layers, ListVideo, Sparkles, type LucideIcon } from "lucide-react";
import { Link } from "react-router";
import { t, type Messages } from "@/i18n";
import { cn } from "@/lib/utils";

const SHORTCUTS: { to: string; icon: LucideIcon; key: keyof Messages["dashboard"]["shortcuts"] }[] = [
  { to: "/create", icon: Sparkles, key: "create" },
  { to: "/batch", icon: Layers, key: "batch" },
  { to: "/tasks", icon: ListVideo, key: "tasks" },
];

export function Shortcuts({ ready }: { ready: boolean }) {
  return (
    <section className="grid animate-fade-up gap-4 sm:grid-cols-3" style={{ animationDelay: "200ms" }}>
      {SHORTCUTS.map(({ to, icon: Icon, key }) => {
        const { title, text } = t.dashboard.shortcuts[key];
        const body = (
          <>
            <span className="flex size-11 items-center justify-center rounded-xl bg-gradient-to-br from-gold-400/25 to-gold-500/5 text-gold-400 ring-1 ring-gold-400/20 transition group-hover:scale-105">
              <Icon className="size-5" />
            </span>
            <span className="flex-1">
              <span className="block font-semibold">{title}</span>
              <span className="mt-0.5 block text-sm text-muted-foreground">{text}</span>
            </span>
            <ArrowRight className="size-4 text-muted-foreground transition group-hover:translate-x-1 group-hover:text-gold-400" />
          </>
        );
        const className = "glass group flex items-center gap-4 rounded-2xl p-5 transition";
        return ready ? (
          <Link
            key={to}
            to={to}
            className={cn(
              className,
              "hover:-translate-y-0.5 hover:border-gold-400/40 hover:shadow-[0_12px_40px_-12px_var(--glow)]",
            )}
          >
            {body}
          </Link>
        ) : (
          <div
            key={to}
            aria-disabled="true"
            className={cn(className, "pointer-events-none opacity-45 grayscale-[30%]")}
          >
            {body}
          </div>
        );
      })}
    </section>
  );
}
