import { formatDistance } from "date-fns";
import { zhCN } from "date-fns/locale";

/** "3 天前", "大约 2 小时内": the distance from now in words; empty for an unreadable time. */
export function relativeTime(time: string | undefined, now: Date = new Date()): string {
  const date = time ? new Date(time) : undefined;
  if (!date || Number.isNaN(date.getTime())) return "";
  return formatDistance(date, now, { locale: zhCN, addSuffix: true });
}
