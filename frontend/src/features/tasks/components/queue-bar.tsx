import { useQueryClient } from "@tanstack/react-query";
import { Hourglass, ListOrdered, Loader2, Pause, Play, RotateCcw } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { toast } from "@/components/ui/toast";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { useProvidersConfig } from "@/hooks/use-create-settings";
import { providerOptions } from "@/lib/providers";
import { t } from "@/i18n";
import { taskKeys } from "@/lib/query-keys";
import type { QueueState } from "@/lib/types";
import { useLanguage } from "@/stores/language";
import { BudgetNotice } from "@/features/library";
import {
  budgetHeld,
  pausedProviders,
  queueEta,
  showQueueBar,
  useFailedCount,
  usePauseQueue,
  useQueueState,
  useRetryFailed,
  type PauseChange,
} from "@/features/queue";
import { ConfirmDialog } from "./lazy-dialogs";
import { ProviderMenu } from "./provider-menu";

const reason = (error: unknown) => (error instanceof Error ? error.message : undefined);

/** The program's queue over the list: what waits, what is being sent, and the means to hold it. */
export function QueueBar() {
  useLanguage();
  const queue = useQueueState();
  const failed = useFailedCount();
  if (!queue.data || !showQueueBar(queue.data, failed)) return null;
  return <QueueBarBody state={queue.data} failed={failed} />;
}

function Count({ label, value, testId }: { label: string; value: number; testId: string }) {
  return (
    <span className="inline-flex items-baseline gap-1.5 text-sm text-muted-foreground" data-testid={testId}>
      {label}
      <span className="text-base font-semibold tabular-nums text-foreground">{value}</span>
    </span>
  );
}

function QueueBarBody({ state, failed }: { state: QueueState; failed: number }) {
  const pause = usePauseQueue();
  const retry = useRetryFailed();
  const [confirming, setConfirming] = useState(false);
  const catalogue = useProvidersConfig();
  const providers = useMemo(() => providerOptions(catalogue.data), [catalogue.data]);
  const nameOf = (name: string) => providers.find((p) => p.name === name)?.displayName ?? name;
  const held = pausedProviders(state);
  const budget = budgetHeld(state);
  const eta = queueEta(state.etaSeconds);
  useRefreshedPositions(state.queued);

  const change = (next: PauseChange) =>
    pause.mutate(next, {
      onSuccess: () => {
        if (next.provider) {
          const name = nameOf(next.provider);
          toast.success(next.pause ? t.queue.providerPausedDone(name) : t.queue.providerResumedDone(name));
        } else if (next.pause) {
          toast.success(t.queue.pausedDone, { description: t.queue.pausedHint });
        } else {
          toast.success(t.queue.resumedDone);
        }
      },
      onError: (error) => toast.error(t.queue.actionFailed, { description: reason(error) }),
    });

  const retryAll = () =>
    retry.mutate(undefined, {
      onSuccess: (count) => toast.success(t.queue.retriedAll(count)),
      onError: (error) => toast.error(t.queue.retryAllFailed, { description: reason(error) }),
    });

  return (
    <section
      aria-label={t.queue.title}
      data-testid="queue-bar"
      data-paused={state.paused}
      data-pause-reason={state.paused ? (state.pauseReason ?? undefined) : undefined}
      className="glass flex flex-col gap-3 rounded-2xl px-4 py-3 sm:flex-row sm:flex-wrap sm:items-center sm:justify-between"
    >
      <div className="flex min-w-0 flex-wrap items-center gap-x-4 gap-y-2">
        <span className="flex items-center gap-2 font-semibold">
          <ListOrdered className="size-4 text-slate-500 dark:text-slate-300" />
          {t.queue.title}
        </span>
        <Count label={t.queue.queuedCount} value={state.queued} testId="queue-queued" />
        <Count label={t.queue.sendingCount} value={state.sending} testId="queue-sending" />
        {state.paused && !budget && (
          <Badge tone="yellow">
            <Pause />
            {t.queue.paused}
          </Badge>
        )}
        {held.length > 0 && (
          <Badge tone="yellow" className="whitespace-normal">
            <Pause />
            {t.queue.pausedProviders(held.map(nameOf).join("、"))}
          </Badge>
        )}
        {eta && (
          <span data-testid="queue-eta" className="inline-flex items-center gap-1 text-sm text-gold-400">
            <Hourglass className="size-3.5 shrink-0" />
            {eta}
          </span>
        )}
      </div>

      <div className="flex flex-wrap items-center gap-2">
        {failed > 0 && (
          <Button variant="outline" size="sm" onClick={() => setConfirming(true)} disabled={retry.isPending}>
            <RotateCcw className={retry.isPending ? "animate-spin text-gold-400" : "text-gold-400"} />
            {t.queue.retryAll}
          </Button>
        )}
        <div className="flex">
          <Button
            size="sm"
            variant={state.paused ? "default" : "outline"}
            className="rounded-r-none"
            disabled={pause.isPending}
            onClick={() => change({ pause: !state.paused })}
          >
            {pause.isPending ? <Loader2 className="animate-spin" /> : state.paused ? <Play /> : <Pause />}
            {state.paused ? t.queue.resume : t.queue.pause}
          </Button>
          <ProviderMenu providers={providers} held={held} disabled={pause.isPending} onChange={change} />
        </div>
      </div>

      {budget && (
        <div className="sm:basis-full">
          <BudgetNotice />
        </div>
      )}

      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        title={t.queue.confirmRetryTitle}
        description={t.queue.confirmRetryText(failed)}
        confirmLabel={t.queue.confirmRetry(failed)}
        confirmTone="default"
        onConfirm={retryAll}
      />
    </section>
  );
}

/** Positions shift as tasks leave the queue: the list is read again whenever the count moves. */
function useRefreshedPositions(queued: number) {
  const qc = useQueryClient();
  const last = useRef(queued);
  useEffect(() => {
    if (last.current === queued) return;
    last.current = queued;
    void qc.invalidateQueries({ queryKey: taskKeys.lists() });
  }, [qc, queued]);
}
