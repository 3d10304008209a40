import { Home, Images, ListVideo, Sparkles, User, type LucideIcon } from "lucide-react";
import { Link, useLocation } from "react-router";
import { t } from "@/i18n";
import { cn } from "@/lib/utils";

type Tab = "home" | "create" | "queue" | "gallery" | "me";

export function tabForPath(pathname: string): Tab {
  if (pathname.startsWith("/create") || pathname.startsWith("/batch")) return "create";
  if (pathname.startsWith("/tasks")) return "queue";
  if (pathname.startsWith("/gallery")) return "gallery";
  if (pathname.startsWith("/preferences")) return "me";
  return "home";
}

// "我的" is the user's own corner: the access key and the settings.
const TABS: { tab: Tab; label: string; icon: LucideIcon; to: string }[] = [
  {
    tab: "home",
    get label() {
      return t.mobileNav.home;
    },
    icon: Home,
    to: "/",
  },
  {
    tab: "create",
    get label() {
      return t.mobileNav.create;
    },
    icon: Sparkles,
    to: "/create",
  },
  {
    tab: "queue",
    get label() {
      return t.mobileNav.queue;
    },
    icon: ListVideo,
    to: "/tasks",
  },
  {
    tab: "gallery",
    get label() {
      return t.library.navGallery;
    },
    icon: Images,
    to: "/gallery",
  },
  {
    tab: "me",
    get label() {
      return t.mobileNav.me;
    },
    icon: User,
    to: "/preferences",
  },
];

export function MobileNav() {
  const pathname = useLocation().pathname;
  const active = tabForPath(pathname);

  return (
    <nav className="fixed inset-x-0 bottom-0 z-40 border-t border-border bg-background/95 pb-[env(safe-area-inset-bottom)] lg:hidden">
      <div className="mx-auto grid h-16 max-w-md grid-cols-5">
        {TABS.map(({ tab, label, icon: Icon, to }) => {
          const isActive = active === tab;
          const body = (
            <>
              <span className="relative">
                <Icon className={cn("size-5 transition", isActive && "drop-shadow-[0_0_6px_var(--gold-400)]")} />
                {tab === "queue" && (
                  <span className="absolute -top-0.5 -right-1 flex size-2">
                    <span className="absolute inline-flex size-full animate-ping rounded-full bg-gold-400 opacity-75" />
                    <span className="relative inline-flex size-2 rounded-full bg-gold-400" />
                  </span>
                )}
              </span>
              <span className="text-[11px] font-medium">{label}</span>
              {isActive && <span className="absolute top-0 h-0.5 w-8 rounded-full bg-gold-400" />}
            </>
          );
          const className = cn(
            "relative flex cursor-pointer flex-col items-center justify-center gap-1 transition",
            isActive ? "text-gold-400" : "text-muted-foreground hover:text-foreground",
          );
          return (
            <Link key={tab} to={to} className={className} aria-current={isActive ? "page" : undefined}>
              {body}
            </Link>
          );
        })}
      </div>
    </nav>
  );
}
