import { Tags } from "lucide-react";
import { lazy, Suspense, useState } from "react";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";
import type { Task } from "@/lib/types";

const TagDialog = lazy(() => import("./tag-dialog-body").then((m) => ({ default: m.TagDialog })));

/** A card's tag button: the tag editor in a small dialog, so the card stays one line of actions. */
export function TagDialogButton({ task }: { task: Pick<Task, "id" | "tags" | "prompt"> }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button
        variant="ghost"
        size="icon-sm"
        aria-label={t.library.tags}
        title={t.library.tags}
        onClick={(e) => {
          e.stopPropagation();
          setOpen(true);
        }}
        className="rounded-lg"
      >
        <Tags />
      </Button>
      {open && (
        <Suspense fallback={null}>
          <TagDialog task={task} onOpenChange={setOpen} />
        </Suspense>
      )}
    </>
  );
}

/** A task's tags as small read-only chips. */
export function TagChips({ tags }: { tags: readonly string[] | null | undefined }) {
  if (!tags?.length) return null;
  return (
    <span className="flex flex-wrap gap-1">
      {tags.map((tag) => (
        <span
          key={tag}
          className="rounded-full bg-gold-400/10 px-1.5 py-px text-[10px] text-gold-500 dark:text-gold-300"
        >
          {tag}
        </span>
      ))}
    </span>
  );
}
