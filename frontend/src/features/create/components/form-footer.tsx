import { ListPlus, Loader2, Minus, Plus, RotateCcw, Send } from "lucide-react";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";
import type { Sending } from "../hooks/use-submit-task";
import { BATCH_MAX } from "../lib/form";

interface FormFooterProps {
  sending: Sending;
  onQueue: () => void;
  count: number;
  onCount: (count: number) => void;
  onReset: () => void;
}

export function FormFooter({ sending, onQueue, count, onCount, onReset }: FormFooterProps) {
  const busy = sending !== null;
  return (
    <div className="space-y-3">
      <div className="flex flex-wrap items-center gap-3">
        <Button type="button" variant="outline" size="lg" disabled={busy} onClick={onReset}>
          <RotateCcw />
          {t.create.reset}
        </Button>
        <Button type="submit" size="lg" disabled={busy} className="order-first flex-1 sm:order-none">
          {sending === "send" ? <Loader2 className="animate-spin" /> : <Send />}
          {sending === "send" ? t.create.submitting : t.create.submit}
        </Button>
        {/* Queued, the task waits its turn in the program; sent directly, the answer comes at once. */}
        <Button
          type="button"
          variant="outline"
          size="lg"
          disabled={busy}
          onClick={onQueue}
          className="order-first px-4 sm:order-none sm:px-6"
        >
          {sending === "queue" ? <Loader2 className="animate-spin" /> : <ListPlus className="text-gold-400" />}
          {sending === "queue" ? t.queue.adding : t.queue.add}
        </Button>
        <div className="glass ml-auto flex h-11 items-center gap-1 rounded-xl px-1 sm:ml-0" data-testid="batch-count">
          <Button
            type="button"
            variant="ghost"
            size="icon-sm"
            aria-label={t.create.decrease}
            disabled={busy || count <= 1}
            onClick={() => onCount(count - 1)}
          >
            <Minus />
          </Button>
          <span className="min-w-9 text-center text-sm font-semibold tabular-nums text-gold-400">
            {t.create.countLabel(count)}
          </span>
          <Button
            type="button"
            variant="ghost"
            size="icon-sm"
            aria-label={t.create.increase}
            disabled={busy || count >= BATCH_MAX}
            onClick={() => onCount(count + 1)}
          >
            <Plus />
          </Button>
        </div>
      </div>
      {count > 1 && <p className="text-sm text-gold-400">{t.create.batchLine(count)}</p>}
      <p className="hidden text-xs text-muted-foreground sm:block">
        <kbd className="font-sans">{t.create.submitShortcut}</kbd>
      </p>
    </div>
  );
}
