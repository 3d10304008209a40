import { RefreshCw, ServerOff } from "lucide-react";
import { Button } from "@/components/ui/button";
import { useSecondsUntil } from "@/hooks/use-seconds-until";
import { t } from "@/i18n";
import { reachability, useReachability } from "@/lib/reachability";
import { cn } from "@/lib/utils";

/** Says, under the top bar, that the program does not answer and when the page asks it again. */
export function ReachabilityBanner() {
  const reachable = useReachability((s) => s.reachable);
  const checking = useReachability((s) => s.checking);
  const retryAt = useReachability((s) => s.retryAt);
  const seconds = useSecondsUntil(retryAt);
  if (reachable) return null;
  const waiting = !checking && seconds !== null && seconds > 0;

  return (
    <div
      role="alert"
      data-testid="reachability-banner"
      className="border-b border-red-500/30 bg-red-50 text-red-700 dark:bg-red-950/90 dark:text-red-200"
    >
      <div className="mx-auto flex max-w-7xl flex-wrap items-center gap-x-3 gap-y-1 px-4 py-2 text-sm sm:px-6">
        <ServerOff className="size-4 shrink-0" />
        <p className="font-semibold">{t.reachability.title}</p>
        <p className="hidden text-red-700/80 md:block dark:text-red-200/80">{t.reachability.text}</p>
        <span className="ml-auto flex items-center gap-3">
          <span className="tabular-nums text-xs" data-testid="reachability-countdown">
            {waiting ? t.reachability.countdown(seconds) : t.reachability.checking}
          </span>
          <Button
            size="sm"
            variant="outline"
            disabled={checking}
            onClick={() => void reachability.retryNow()}
            className="h-7 border-red-500/40 bg-transparent text-inherit hover:bg-red-500/10"
          >
            <RefreshCw className={cn("size-3.5", checking && "animate-spin")} />
            {t.reachability.retryNow}
          </Button>
        </span>
      </div>
    </div>
  );
}
