import { Sparkles } from "lucide-react";
import { Link } from "react-router";
import { t } from "@/i18n";

export function Logo() {
  return (
    <Link to="/" className="group flex items-center gap-2.5">
      <span className="decor relative flex size-9 items-center justify-center overflow-hidden rounded-xl shadow-[0_0_20px_-4px_var(--glow)]">
        <span
          aria-hidden
          className="absolute inset-y-0 left-0 w-[200%] animate-shimmer bg-[linear-gradient(120deg,var(--gold-300),var(--gold-500),var(--gold-400),var(--gold-300),var(--gold-500),var(--gold-400),var(--gold-300))]"
        />
        <Sparkles className="relative size-4.5 text-black transition-transform duration-500 group-hover:rotate-12" />
      </span>
      <span className="flex flex-col leading-tight">
        <span className="text-base font-bold tracking-tight">
          {t.nav.logoFirst}
          <span className="text-gold-gradient">{t.nav.logoSecond}</span>
        </span>
        <span className="hidden text-[11px] tracking-[0.2em] text-muted-foreground sm:block">{t.nav.logoSub}</span>
      </span>
    </Link>
  );
}
