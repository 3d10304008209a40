import { formatDistanceStrict } from "date-fns";
import { zhCN } from "date-fns/locale/zh-CN";
import { dateLocale, t } from "@/i18n";
import type { QueueState } from "@/lib/types";

/** Tasks wait or are being handed over: the bar shows, and the state is read often. */
export const queueBusy = (state: QueueState | undefined) => !!state && (state.queued > 0 || state.sending > 0);

export const pausedProviders = (state: QueueState | undefined) => state?.pausedProviders ?? [];

/** The whole queue stopped itself: the next task would pass the daily budget. */
export const budgetHeld = (state: QueueState | undefined) => !!state?.paused && state.pauseReason === "budget";

/** The whole queue or one of its providers holds its sending. */
export const queueHeld = (state: QueueState | undefined) => !!state?.paused || pausedProviders(state).length > 0;

/**
 * The bar shows while tasks wait or a pause holds them; failed tasks show it too, or "重试全部失败"
 * could not be reached once the queue has run dry.
 */
export const showQueueBar = (state: QueueState | undefined, failed: number) =>
  queueBusy(state) || queueHeld(state) || failed > 0;

/** When the whole queue should be done, in words; undefined until the program has estimates. */
export function queueEta(seconds: number | null | undefined): string | undefined {
  if (seconds === null || seconds === undefined || !Number.isFinite(seconds) || seconds < 0) return undefined;
  if (seconds < 60) return t.queue.etaUnderMinute;
  const distance = formatDistanceStrict(0, seconds * 1000, { locale: dateLocale ?? zhCN, roundingMethod: "round" });
  return t.queue.eta(distance);
}
