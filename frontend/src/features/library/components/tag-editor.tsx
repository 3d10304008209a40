import { Plus, X } from "lucide-react";
import { useId, useState } from "react";
import { Input } from "@/components/ui/input";
import { t } from "@/i18n";
import type { Task } from "@/lib/types";
import { useMarkTask, useTags } from "../api/use-marks";
import { checkNewTag } from "../lib/tags";

const REASONS = {
  empty: () => "",
  tooLong: () => t.library.tagTooLong,
  tooMany: () => t.library.tooManyTags,
  duplicate: () => t.library.tagDuplicate,
};

/** The task's tags as chips, with a field to add one; the program's refusal is shown under it. */
export function TagEditor({ task }: { task: Pick<Task, "id" | "tags"> }) {
  const tags = task.tags ?? [];
  const [draft, setDraft] = useState("");
  const [error, setError] = useState("");
  const mark = useMarkTask();
  // The known tags are suggestions for typing: read once the field is first used.
  const [typing, setTyping] = useState(false);
  const known = useTags(typing);
  const listId = useId();
  const errorId = useId();

  const save = (next: string[], after?: () => void) =>
    mark.mutate(
      { id: task.id, marks: { tags: next } },
      {
        onSuccess: () => {
          setError("");
          after?.();
        },
        onError: (err) => setError(err.message || t.library.markFailed),
      },
    );

  const add = () => {
    const checked = checkNewTag(tags, draft);
    if (checked.reason) return setError(REASONS[checked.reason]());
    save([...tags, checked.tag], () => setDraft(""));
  };

  return (
    <div className="space-y-2">
      <ul className="flex flex-wrap gap-1.5" aria-label={t.library.tags}>
        {tags.map((tag) => (
          <li
            key={tag}
            className="flex items-center gap-1 rounded-full border border-gold-400/30 bg-gold-400/10 py-0.5 pr-1 pl-2.5 text-xs"
          >
            {tag}
            <button
              type="button"
              aria-label={t.library.removeTag(tag)}
              disabled={mark.isPending}
              onClick={() => save(tags.filter((x) => x !== tag))}
              className="rounded-full p-0.5 text-muted-foreground hover:bg-foreground/10 hover:text-foreground"
            >
              <X className="size-3" />
            </button>
          </li>
        ))}
      </ul>
      <form
        className="flex gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          add();
        }}
      >
        <Input
          value={draft}
          onChange={(e) => {
            setDraft(e.target.value);
            setError("");
          }}
          placeholder={t.library.tagPlaceholder}
          aria-label={t.library.addTag}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? errorId : undefined}
          list={listId}
          onFocus={() => setTyping(true)}
          className="h-8 text-sm"
        />
        <datalist id={listId}>
          {(known.data ?? []).map((k) => (
            <option key={k.tag} value={k.tag} />
          ))}
        </datalist>
        <button
          type="submit"
          aria-label={t.library.addTag}
          title={t.library.addTag}
          disabled={mark.isPending}
          className="flex size-8 shrink-0 items-center justify-center rounded-lg border border-border hover:border-gold-400/50 hover:text-gold-400"
        >
          <Plus className="size-4" />
        </button>
      </form>
      {error && (
        <p id={errorId} role="alert" className="text-xs text-red-500 dark:text-red-400">
          {error}
        </p>
      )}
    </div>
  );
}
