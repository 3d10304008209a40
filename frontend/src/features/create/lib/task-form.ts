import type { CreateTaskRequest, Task, TaskChange } from "@/lib/types";
import { buildRequest } from "./build-request";
import { EMPTY_FORM } from "./form";
import type { FormState } from "./initial-state";
import type { ProviderOption } from "@/lib/providers";

const text = (v: unknown) => (typeof v === "string" ? v : "");
const texts = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string" && x !== "") : []);

/** A stored task as the create form shows it: its request fields and its reference images. */
export function taskToForm(task: Task): FormState {
  const local = texts(task.localImageUrls);
  const remote = texts(task.imageUrls);
  // Images were stored side by side; a task sent by a script may carry remote addresses only.
  const images =
    local.length > 0
      ? local.map((localUrl, i) => ({ localUrl, remoteUrl: remote[i] ?? "" }))
      : remote.map((url) => ({ localUrl: url, remoteUrl: url }));
  return {
    form: {
      ...EMPTY_FORM,
      prompt: text(task.prompt),
      provider: text(task.provider?.name),
      model: text(task.model?.name),
      duration: Number(task.duration) || EMPTY_FORM.duration,
      aspectRatio: text(task.aspectRatio) || EMPTY_FORM.aspectRatio,
      watermark: task.watermark === true,
      thumbnail: task.thumbnail === true,
      private: task.private === true,
      storyboard: task.storyboard === true,
      style: text(task.style),
      actorVideoUrl: text(task.actorVideoUrl),
      actorVideoTimestamp: text(task.actorVideoTimestamp),
      imageSize: text(task.imageSize),
    },
    images,
  };
}

type Member = keyof CreateTaskRequest;

// A member the request leaves out means "no change" to the program, so one the edit drops
// (a style taken away, another channel without the option) is sent as its empty value.
function emptied(value: unknown): unknown {
  if (typeof value === "string") return "";
  if (typeof value === "boolean") return false;
  if (Array.isArray(value)) return [];
  return undefined;
}

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/**
 * What an edit changes, as the fields of the request: only the members that differ from the
 * task as it was, so nothing the dialog cannot show is overwritten. Another channel sends the
 * whole request, since the program checks the fields against the channel together.
 * `remoteUrls` are the image host's addresses of the edited images.
 */
export function changedFields(
  before: FormState,
  after: FormState,
  remoteUrls: string[],
  entries: { before: ProviderOption | undefined; after: ProviderOption | undefined },
): TaskChange {
  const beforeRemote = before.images.map((img) => img.remoteUrl).filter((url) => url !== "");
  const old = buildRequest(before.form, before.images, beforeRemote, entries.before);
  const next = buildRequest(after.form, after.images, remoteUrls, entries.after);
  const whole = old.provider !== next.provider;
  const change: Record<string, unknown> = {};
  for (const member of new Set([...Object.keys(old), ...Object.keys(next)]) as Set<Member>) {
    if (!whole && same(old[member], next[member])) continue;
    if (member in next) change[member] = next[member];
    else if (emptied(old[member]) !== undefined) change[member] = emptied(old[member]);
  }
  return change as TaskChange;
}
