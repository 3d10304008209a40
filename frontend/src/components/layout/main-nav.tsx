import { Menu, X } from "lucide-react";
import { useState } from "react";
import { Link, useLocation } from "react-router";
import { ApiKeyDialog, ConnectionStatus } from "@/features/auth";
import { useLiveTaskCache } from "@/hooks/use-live-updates";
import { t } from "@/i18n";
import { cn } from "@/lib/utils";
import { useAuthStore } from "@/stores/auth";
import { DemoBadge } from "./demo-badge";
import { HeaderLink } from "./header-link";
import { LanguageToggle } from "./language-toggle";
import { Logo } from "./logo";
import { NAV_ITEMS, normalizePath } from "./nav-items";
import { ReachabilityBanner } from "./reachability-banner";
import { ThemeToggle } from "./theme-toggle";

function PulseDot({ className }: { className?: string }) {
  return (
    <span className={cn("relative flex size-1.5", className)}>
      <span className="absolute inline-flex size-full animate-ping rounded-full bg-gold-400 opacity-75" />
      <span className="relative inline-flex size-1.5 rounded-full bg-gold-400" />
    </span>
  );
}

export function MainNav() {
  const path = normalizePath(useLocation().pathname);
  const [menuOpen, setMenuOpen] = useState(false);
  const live = useAuthStore((s) => s.apiKey !== "" && s.isConnected);
  useLiveTaskCache(live);

  return (
    <header className="sticky top-0 z-40 border-b border-border bg-background/85">
      <div className="mx-auto flex h-16 max-w-7xl items-center gap-3 px-4 sm:px-6 lg:grid lg:grid-cols-[1fr_auto_1fr]">
        <div className="flex items-center gap-3">
          <button
            type="button"
            aria-label={t.nav.openMenu}
            aria-expanded={menuOpen}
            onClick={() => setMenuOpen((v) => !v)}
            className="flex size-9 cursor-pointer items-center justify-center rounded-lg text-muted-foreground transition hover:bg-accent hover:text-gold-400 lg:hidden"
          >
            {menuOpen ? <X className="size-5" /> : <Menu className="size-5" />}
          </button>
          <Logo />
          <DemoBadge />
        </div>

        <nav className="hidden items-center gap-1 rounded-full border border-border bg-muted/50 p-1 lg:flex">
          {NAV_ITEMS.map(({ to, label, icon: Icon }) => {
            const active = path === to;
            return (
              <Link
                key={to}
                to={to}
                aria-current={active ? "page" : undefined}
                className={cn(
                  "relative flex items-center gap-2 rounded-full px-4 py-1.5 text-sm font-medium transition",
                  active
                    ? "bg-gold-400/15 text-gold-400 shadow-[inset_0_0_0_1px_rgb(244_192_37/0.25)]"
                    : "text-muted-foreground hover:text-foreground",
                )}
              >
                <Icon className="size-4" />
                {label}
                {active && to === "/create" && <PulseDot className="absolute top-1.5 right-2" />}
              </Link>
            );
          })}
        </nav>

        <div className="ml-auto flex items-center justify-end gap-2">
          <HeaderLink />
          <ConnectionStatus className="hidden sm:inline-flex" />
          <ApiKeyDialog />
          <LanguageToggle className="hidden sm:flex" />
          <ThemeToggle />
        </div>
      </div>

      {menuOpen && (
        <div className="border-t border-border bg-background/95 animate-in fade-in-0 slide-in-from-top-2 lg:hidden">
          <nav className="mx-auto flex max-w-7xl flex-col gap-1 px-4 py-3">
            {NAV_ITEMS.map(({ to, label, icon: Icon }) => (
              <Link
                key={to}
                to={to}
                onClick={() => setMenuOpen(false)}
                className={cn(
                  "flex items-center gap-3 rounded-xl px-3 py-2.5 text-sm font-medium transition",
                  path === to ? "bg-gold-400/15 text-gold-400" : "text-muted-foreground hover:bg-accent",
                )}
              >
                <Icon className="size-4" />
                {label}
              </Link>
            ))}
            <LanguageToggle variant="row" className="sm:hidden" />
            <div className="px-3 pt-2">
              <ConnectionStatus align="start" />
            </div>
          </nav>
        </div>
      )}
      <ReachabilityBanner />
    </header>
  );
}
