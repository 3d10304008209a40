import { formatDistanceStrict } from "date-fns";
import { zhCN } from "date-fns/locale/zh-CN";
import { dateLocale, t } from "@/i18n";

/**
 * The estimate line of an in-flight task: the typical duration less the time since submission,
 * in words. Past the typical duration it says the task should end soon, and once it has taken
 * twice as long (and a minute more than typical) it says the estimate was exceeded rather than
 * keep promising. Undefined without an estimate or a readable submission time.
 */
export function remainingText(medianSeconds: number | undefined, submittedAt: string | undefined, now: number) {
  if (medianSeconds === undefined || !Number.isFinite(medianSeconds) || medianSeconds < 0 || !submittedAt) {
    return undefined;
  }
  const start = new Date(submittedAt).getTime();
  if (Number.isNaN(start)) return undefined;
  const elapsed = Math.max(0, (now - start) / 1000);
  const remaining = medianSeconds - elapsed;
  if (remaining >= 60) {
    const distance = formatDistanceStrict(0, remaining * 1000, { locale: dateLocale ?? zhCN, roundingMethod: "round" });
    return t.estimate.remaining(distance);
  }
  if (remaining > 0) return t.estimate.underMinute;
  if (elapsed - medianSeconds > Math.max(medianSeconds, 60)) return t.estimate.overdue;
  return t.estimate.soon;
}
