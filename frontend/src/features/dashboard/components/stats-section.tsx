import { AlertCircle, AlertTriangle, BarChart3 } from "lucide-react";
import { Spinner } from "@/components/ui/spinner";
import { t } from "@/i18n";
import { useReachability } from "@/lib/reachability";
import { useStats } from "../api/use-stats";
import { toCounts } from "../lib/stats";
import { RateCards } from "./rate-cards";
import { StatCards } from "./stat-cards";

interface StatsProps {
  ready: boolean;
  hasKey: boolean;
}

function StatsBody({ ready, hasKey }: StatsProps) {
  const stats = useStats(ready);
  const reachable = useReachability((s) => s.reachable);

  // With a key, a connection test is under way or the program cannot be reached (the top bar
  // says so and retries).
  if (!ready && hasKey && reachable) return <Spinner className="my-12" />;
  if (!ready) {
    return (
      <div className="flex flex-col items-center gap-2 rounded-2xl border border-dashed border-border bg-muted/30 px-6 py-12 text-center">
        <AlertCircle className="size-10 text-muted-foreground/70" />
        <p className="font-medium">{t.dashboard.noData}</p>
        <p className="text-sm text-muted-foreground">{reachable ? t.dashboard.noDataText : t.reachability.text}</p>
      </div>
    );
  }
  if (stats.status === "pending") return <Spinner className="my-12" />;
  if (stats.status === "error") {
    return (
      <div role="alert" className="flex gap-3 rounded-2xl border border-red-500/30 bg-red-500/10 p-5">
        <AlertTriangle className="mt-0.5 size-5 shrink-0 text-red-500" />
        <div>
          <p className="font-semibold text-red-500">{t.dashboard.loadFailed}</p>
          <p className="mt-1 text-sm text-red-500/80">{t.dashboard.loadFailedText}</p>
        </div>
      </div>
    );
  }
  const counts = toCounts(stats.data);
  return (
    <div className="space-y-4">
      <StatCards counts={counts} />
      <RateCards counts={counts} />
    </div>
  );
}

export function StatsSection({ ready, hasKey }: StatsProps) {
  return (
    <section className="animate-fade-up space-y-4" style={{ animationDelay: "300ms" }}>
      <h2 className="flex items-center gap-2 text-lg font-semibold">
        <BarChart3 className="size-5 text-gold-400" />
        {t.dashboard.statsTitle}
      </h2>
      <StatsBody ready={ready} hasKey={hasKey} />
    </section>
  );
}
