import { language, t } from "@/i18n";

type Tone = "grey" | "blue" | "yellow" | "green" | "red";

const STATUSES: Record<string, Tone> = {
  pending: "grey",
  submitted: "blue",
  processing: "yellow",
  completed: "green",
  failed: "red",
};

/** A status the list knows by name; any other shows as pending. */
export function recentStatus(status: unknown): { key: keyof typeof t.create.recent.status; label: string; tone: Tone } {
  const key = (
    typeof status === "string" && status in STATUSES ? status : "pending"
  ) as keyof typeof t.create.recent.status;
  return { key, label: t.create.recent.status[key], tone: STATUSES[key] ?? "grey" };
}

const PROMPT_SHOWN = 50;

export function shortPrompt(prompt: unknown): string {
  const chars = [...(typeof prompt === "string" ? prompt : "")];
  return chars.length > PROMPT_SHOWN ? `${chars.slice(0, PROMPT_SHOWN).join("")}...` : chars.join("");
}

export function shortTime(createdAt: string): string {
  const date = new Date(createdAt);
  if (Number.isNaN(date.getTime())) return "";
  return date.toLocaleString(language, { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" });
}
