import { ArrowRight, Loader2, PauseCircle, Play } from "lucide-react";
import { useMemo } from "react";
import { Link } from "react-router";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { useProvidersConfig } from "@/hooks/use-create-settings";
import { providerOptions } from "@/lib/providers";
import { t } from "@/i18n";
import { usePauseQueue, useQueueState } from "../api/queue";
import { pausedProviders, queueHeld } from "../lib/queue-view";

/** Says so while the queue, or a provider of it, holds its sending; read only while `enabled`. */
export function QueuePausedNotice({ enabled }: { enabled: boolean }) {
  const queue = useQueueState(enabled);
  const state = queue.data;
  const pause = usePauseQueue();
  const catalogue = useProvidersConfig();
  const providers = useMemo(() => providerOptions(catalogue.data), [catalogue.data]);
  if (!enabled || !state || !queueHeld(state)) return null;

  const names = pausedProviders(state)
    .map((name) => providers.find((p) => p.name === name)?.displayName ?? name)
    .join("、");
  const resume = () =>
    pause.mutate(
      { pause: false },
      {
        onSuccess: () => toast.success(t.queue.resumedDone),
        onError: (error) => toast.error(t.queue.actionFailed, { description: error.message }),
      },
    );

  return (
    <section
      role="status"
      data-testid="queue-paused-notice"
      className="glass relative flex animate-fade-up flex-col gap-4 overflow-hidden rounded-2xl border-yellow-500/40 p-5 sm:flex-row sm:items-center"
    >
      <div className="absolute inset-y-0 left-0 w-1 bg-gradient-to-b from-yellow-400 to-yellow-600" />
      <span className="flex size-10 shrink-0 items-center justify-center rounded-xl bg-yellow-500/15 text-yellow-600 dark:text-yellow-400">
        <PauseCircle className="size-5" />
      </span>
      <div className="flex-1 space-y-1">
        <h2 className="font-semibold">{state.paused ? t.queue.noticePausedTitle : t.queue.noticeProvidersTitle}</h2>
        <p className="text-sm text-muted-foreground">
          {state.paused ? t.queue.noticePausedText : t.queue.noticeProvidersText(names)}
        </p>
      </div>
      <div className="flex flex-wrap gap-2 self-start sm:self-center">
        {state.paused && (
          <Button size="sm" onClick={resume} disabled={pause.isPending}>
            {pause.isPending ? <Loader2 className="animate-spin" /> : <Play />}
            {t.queue.resume}
          </Button>
        )}
        <Button size="sm" variant="outline" asChild>
          <Link to="/tasks">
            {t.queue.viewQueue}
            <ArrowRight />
          </Link>
        </Button>
      </div>
    </section>
  );
}
