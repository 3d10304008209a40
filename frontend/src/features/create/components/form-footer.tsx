import { Loader2, Minus, Plus, RotateCcw, Send } from "lucide-react";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";
import { BATCH_MAX } from "../lib/form";

interface FormFooterProps {
  busy: boolean;
  count: number;
  onCount: (count: number) => void;
  onReset: () => void;
}

export function FormFooter({ busy, count, onCount, onReset }: FormFooterProps) {
  return (
    <div className="space-y-3">
      <div className="flex flex-wrap items-center gap-3">
        <Button type="button" variant="outline" size="lg" disabled={busy} onClick={onReset}>
          <RotateCcw />
          {t.create.reset}
        </Button>
        <Button
          type="submit"
          size="lg"
          disabled={busy}
          className="order-first w-full sm:order-none sm:w-auto sm:flex-1"
        >
          {busy ? <Loader2 className="animate-spin" /> : <Send />}
          {busy ? t.create.submitting : t.create.submit}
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
