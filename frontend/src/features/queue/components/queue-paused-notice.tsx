import { ArrowRight, Loader2, PauseCircle, Play } from "lucide-react";
import { useMemo } from "react";
import { Link } from "react-router";
import { toast } from "@/components/ui/toast";
import { Button } from "@/components/ui/button";
import { Notice } from "@/components/ui/notice";
import { useProvidersConfig } from "@/hooks/use-create-settings";
import { providerOptions } from "@/lib/providers";
import { t } from "@/i18n";
import { usePauseQueue, useQueueState } from "../api/queue";
import { budgetHeld, pausedProviders, queueHeld } from "../lib/queue-view";

/** Says so while the queue, or a provider of it, holds its sending; read only while `enabled`. */
export function QueuePausedNotice({ enabled }: { enabled: boolean }) {
  const queue = useQueueState(enabled);
  const state = queue.data;
  const pause = usePauseQueue();
  const catalogue = useProvidersConfig();
  const providers = useMemo(() => providerOptions(catalogue.data), [catalogue.data]);
  if (!enabled || !state || !queueHeld(state)) return null;

  // Held for the budget, the queue resumes by itself once the next task fits again.
  const budget = budgetHeld(state);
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
    <Notice
      role="status"
      data-testid="queue-paused-notice"
      tone="yellow"
      icon={PauseCircle}
      className="animate-fade-up"
      title={budget ? t.cost.budgetReached : state.paused ? t.queue.noticePausedTitle : t.queue.noticeProvidersTitle}
      actions={
        <>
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
        </>
      }
    >
      {budget ? t.cost.budgetReachedHint : state.paused ? t.queue.noticePausedText : t.queue.noticeProvidersText(names)}
    </Notice>
  );
}
