import { CheckCircle2, CircleDot, Loader2, RotateCcw, Save } from "lucide-react";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";
import { cn } from "@/lib/utils";

interface SaveBarProps {
  dirty: boolean;
  saving: boolean;
  onReset: () => void;
}

/** Stays in view at the bottom of the page, above the narrow windows' tab bar. */
export function SaveBar({ dirty, saving, onReset }: SaveBarProps) {
  return (
    <div className="sticky bottom-20 z-30 flex flex-wrap items-center gap-3 rounded-2xl border border-gold-400/20 bg-background/90 px-4 py-3 shadow-[0_8px_30px_-12px_rgb(0_0_0/0.45)] backdrop-blur-xl lg:bottom-4">
      <p
        className={cn("flex items-center gap-2 text-sm", dirty ? "text-gold-400" : "text-muted-foreground")}
        aria-live="polite"
      >
        {dirty ? <CircleDot className="size-4" /> : <CheckCircle2 className="size-4" />}
        {dirty ? t.settings.dirty : t.settings.clean}
      </p>
      <div className="ml-auto flex items-center gap-2">
        <Button type="button" variant="outline" disabled={!dirty || saving} onClick={onReset}>
          <RotateCcw />
          {t.settings.reset}
        </Button>
        <Button type="submit" disabled={!dirty || saving}>
          {saving ? <Loader2 className="animate-spin" /> : <Save />}
          {saving ? t.settings.saving : t.settings.save}
        </Button>
      </div>
    </div>
  );
}
