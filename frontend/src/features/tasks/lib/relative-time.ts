import { formatDistance } from "date-fns";
import { zhCN } from "date-fns/locale/zh-CN";
import { dateLocale } from "@/i18n";

/** "3 天前", "about 2 hours ago": the distance from now in the language shown; empty for an unreadable time. */
export function relativeTime(time: string | undefined, now: Date = new Date()): string {
  const date = time ? new Date(time) : undefined;
  if (!date || Number.isNaN(date.getTime())) return "";
  return formatDistance(date, now, { locale: dateLocale ?? zhCN, addSuffix: true });
}
