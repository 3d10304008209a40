import { Star } from "lucide-react";
import { toast } from "@/components/ui/toast";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";
import type { Task } from "@/lib/types";
import { cn } from "@/lib/utils";
import { useMarkTask } from "../api/use-marks";

/** The task's star; pressing it never reaches a card or tile beneath. */
export function StarButton({ task, className }: { task: Pick<Task, "id" | "starred">; className?: string }) {
  const mark = useMarkTask();
  // Shown as asked at once; the stored value follows when the program answers.
  const starred = mark.isPending ? !!mark.variables?.marks.starred : !!task.starred;
  const label = starred ? t.library.unstar : t.library.star;
  return (
    <Button
      variant="ghost"
      size="icon-sm"
      aria-label={label}
      aria-pressed={starred}
      title={label}
      disabled={mark.isPending}
      onClick={(e) => {
        e.stopPropagation();
        mark.mutate(
          { id: task.id, marks: { starred: !starred } },
          { onError: (err) => toast.error(`${t.library.markFailed}: ${err.message}`) },
        );
      }}
      className={cn("rounded-lg", starred && "text-gold-400 hover:text-gold-300", className)}
    >
      <Star className={cn(starred && "fill-current")} />
    </Button>
  );
}
