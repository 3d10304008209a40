import { KeyRound } from "lucide-react";
import { ApiKeyDialog } from "@/features/auth";
import { t } from "@/i18n";

export function KeyNotice() {
  return (
    <section
      className="glass gold-glow relative flex animate-fade-up flex-col gap-4 overflow-hidden rounded-2xl border-gold-400/40 p-5 sm:flex-row sm:items-center sm:p-6"
      style={{ animationDelay: "100ms" }}
    >
      <div className="absolute inset-y-0 left-0 w-1 bg-gradient-to-b from-gold-300 to-gold-500" />
      <span className="flex size-11 shrink-0 items-center justify-center rounded-xl bg-gold-400/15 text-gold-400">
        <KeyRound className="size-5" />
      </span>
      <div className="flex-1 space-y-1">
        <h2 className="font-semibold text-gold-400">{t.dashboard.noticeTitle}</h2>
        <p className="text-sm leading-relaxed text-muted-foreground">{t.dashboard.noticeText}</p>
      </div>
      <ApiKeyDialog prominent triggerClassName="self-start sm:self-center" />
    </section>
  );
}
