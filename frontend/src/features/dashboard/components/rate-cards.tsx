import { Progress } from "@/components/ui/progress";
import { t } from "@/i18n";
import { rates, type Counts } from "../lib/stats";

interface RateCardProps {
  title: string;
  line: string;
  rate: number;
  detail: string;
  indicatorClassName: string;
}

function RateCard({ title, line, rate, detail, indicatorClassName }: RateCardProps) {
  return (
    <div className="glass space-y-3 rounded-2xl p-5">
      <h3 className="font-semibold">{title}</h3>
      <div className="flex items-baseline justify-between text-sm">
        <span className="text-muted-foreground">{line}</span>
        <span className="text-2xl font-bold tabular-nums text-gold-400">{rate}%</span>
      </div>
      <Progress value={rate} indicatorClassName={indicatorClassName} />
      <p className="text-xs text-muted-foreground">{detail}</p>
    </div>
  );
}

export function RateCards({ counts }: { counts: Counts }) {
  const { completion, download } = rates(counts);
  return (
    <div className="grid animate-fade-up gap-4 sm:grid-cols-2" style={{ animationDelay: "1000ms" }}>
      <RateCard
        title={t.dashboard.completionRate}
        line={t.dashboard.completionLine}
        rate={completion}
        detail={t.dashboard.completionCount(counts.completed, counts.total)}
        indicatorClassName="from-emerald-400 to-emerald-500"
      />
      <RateCard
        title={t.dashboard.downloadRate}
        line={t.dashboard.downloadLine}
        rate={download}
        detail={t.dashboard.downloadCount(counts.downloaded, counts.completed)}
        indicatorClassName="from-purple-400 to-purple-500"
      />
    </div>
  );
}
