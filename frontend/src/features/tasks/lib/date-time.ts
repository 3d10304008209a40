import { format } from "date-fns";

export function formatDateTime(time: string | undefined): string {
  const date = time ? new Date(time) : undefined;
  if (!date || Number.isNaN(date.getTime())) return time ?? "";
  return format(date, "yyyy-MM-dd HH:mm:ss");
}
