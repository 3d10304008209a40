import type { WebhookEvent, WebhookFormat, WebhookTarget } from "@/lib/types";

export const MAX_WEBHOOKS = 10;
export const MAX_WEBHOOK_URL = 2048;
export const WEBHOOK_EVENTS: readonly WebhookEvent[] = ["task_completed", "task_failed", "batch_ended", "queue_paused"];
export const WEBHOOK_FORMATS: readonly WebhookFormat[] = ["json", "ntfy", "discord"];

/** A new row of the editor: the two task events, the plain JSON body, no secret. */
export function newWebhook(): WebhookTarget {
  return { url: "", events: ["task_completed", "task_failed"], format: "json", secret: "" };
}

export type WebhookProblem = "empty" | "scheme" | "tooLong";

/**
 * What is plainly wrong with an address before it is sent; the program checks the rest (an
 * address pointing at the program itself) and says so in its answer.
 */
export function webhookProblem(url: string): WebhookProblem | null {
  const value = url.trim();
  if (value === "") return "empty";
  if (value.length > MAX_WEBHOOK_URL) return "tooLong";
  return /^https?:\/\/[^/?#\s]+/i.test(value) ? null : "scheme";
}

/** The event switched on or off, keeping the order in which the editor lists them. */
export function toggleEvent(events: readonly WebhookEvent[], event: WebhookEvent, on: boolean): WebhookEvent[] {
  const next = new Set(events);
  if (on) next.add(event);
  else next.delete(event);
  return WEBHOOK_EVENTS.filter((e) => next.has(e));
}
