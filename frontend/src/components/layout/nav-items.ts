import { LayoutDashboard, ListVideo, Layers, Settings, Sparkles, type LucideIcon } from "lucide-react";
import { t } from "@/i18n";

export interface NavItem {
  to: string;
  label: string;
  icon: LucideIcon;
}

export const NAV_ITEMS: NavItem[] = [
  { to: "/", label: t.nav.dashboard, icon: LayoutDashboard },
  { to: "/create", label: t.nav.create, icon: Sparkles },
  { to: "/batch", label: t.nav.batch, icon: Layers },
  { to: "/tasks", label: t.nav.tasks, icon: ListVideo },
  { to: "/preferences", label: t.settings.nav, icon: Settings },
];

/** The path without a trailing slash, so "/create/" and "/create" are one route. */
export function normalizePath(pathname: string): string {
  return pathname.length > 1 ? pathname.replace(/\/+$/, "") || "/" : pathname;
}
