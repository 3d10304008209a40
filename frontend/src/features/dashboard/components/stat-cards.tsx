import { Ban, CheckCircle2, Clock, Download, ListTodo, XCircle, type LucideIcon } from "lucide-react";
import { t } from "@/i18n";
import { cn } from "@/lib/utils";
import type { Counts } from "../lib/stats";

const TONES = {
  blue: {
    icon: "bg-blue-500/15 text-blue-600 dark:text-blue-400",
    value: "text-blue-600 dark:text-blue-400",
    glow: "from-blue-500/10",
  },
  yellow: {
    icon: "bg-yellow-500/15 text-yellow-600 dark:text-yellow-400",
    value: "text-yellow-600 dark:text-yellow-400",
    glow: "from-yellow-500/10",
  },
  green: {
    icon: "bg-emerald-500/15 text-emerald-600 dark:text-emerald-400",
    value: "text-emerald-600 dark:text-emerald-400",
    glow: "from-emerald-500/10",
  },
  red: {
    icon: "bg-red-500/15 text-red-600 dark:text-red-400",
    value: "text-red-600 dark:text-red-400",
    glow: "from-red-500/10",
  },
  grey: {
    icon: "bg-zinc-500/15 text-zinc-600 dark:text-zinc-400",
    value: "text-zinc-600 dark:text-zinc-300",
    glow: "from-zinc-500/10",
  },
  purple: {
    icon: "bg-purple-500/15 text-purple-600 dark:text-purple-400",
    value: "text-purple-600 dark:text-purple-400",
    glow: "from-purple-500/10",
  },
} as const;

const FIRST_CARD_DELAY_MS = 500;
const CARD_STEP_MS = 100;

export function StatCards({ counts }: { counts: Counts }) {
  const cards: { title: string; value: number; tone: keyof typeof TONES; icon: LucideIcon }[] = [
    { title: t.dashboard.cards.total, value: counts.total, tone: "blue", icon: ListTodo },
    { title: t.dashboard.cards.inFlight, value: counts.pending + counts.processing, tone: "yellow", icon: Clock },
    { title: t.dashboard.cards.completed, value: counts.completed, tone: "green", icon: CheckCircle2 },
    { title: t.dashboard.cards.failed, value: counts.failed, tone: "red", icon: XCircle },
    { title: t.dashboard.cards.downloaded, value: counts.downloaded, tone: "purple", icon: Download },
    { title: t.dashboard.cards.cancelled, value: counts.cancelled, tone: "grey", icon: Ban },
  ];
  return (
    <div className="grid grid-cols-2 gap-3 sm:grid-cols-3 lg:grid-cols-6">
      {cards.map(({ title, value, tone, icon: Icon }, i) => (
        <div
          key={title}
          className={cn(
            "glass relative animate-fade-up overflow-hidden rounded-2xl bg-gradient-to-br to-transparent p-4",
            TONES[tone].glow,
          )}
          style={{ animationDelay: `${FIRST_CARD_DELAY_MS + i * CARD_STEP_MS}ms` }}
        >
          <div className="flex items-center justify-between">
            <span className="text-sm text-muted-foreground">{title}</span>
            <span className={cn("flex size-8 items-center justify-center rounded-lg", TONES[tone].icon)}>
              <Icon className="size-4" />
            </span>
          </div>
          <p className={cn("mt-3 text-3xl font-bold tabular-nums", TONES[tone].value)}>{value}</p>
        </div>
      ))}
    </div>
  );
}
