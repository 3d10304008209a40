import { Images, LayoutDashboard, ListVideo, Layers, Settings, Sparkles, type LucideIcon } from "lucide-react";
import { t } from "@/i18n";

export interface NavItem {
  to: string;
  label: string;
  icon: LucideIcon;
}

// Labels are read when shown, so they follow the chosen language.
export const NAV_ITEMS: NavItem[] = [
  {
    to: "/",
    get label() {
      return t.nav.dashboard;
    },
    icon: LayoutDashboard,
  },
  {
    to: "/create",
    get label() {
      return t.nav.create;
    },
    icon: Sparkles,
  },
  {
    to: "/batch",
    get label() {
      return t.nav.batch;
    },
    icon: Layers,
  },
  {
    to: "/tasks",
    get label() {
      return t.nav.tasks;
    },
    icon: ListVideo,
  },
  {
    to: "/gallery",
    get label() {
      return t.library.navGallery;
    },
    icon: Images,
  },
  {
    to: "/preferences",
    get label() {
      return t.settings.nav;
    },
    icon: Settings,
  },
];

/** The path without a trailing slash, so "/create/" and "/create" are one route. */
export function normalizePath(pathname: string): string {
  return pathname.length > 1 ? pathname.replace(/\/+$/, "") || "/" : pathname;
}
