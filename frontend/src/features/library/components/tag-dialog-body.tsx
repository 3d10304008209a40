import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { t } from "@/i18n";
import type { Task } from "@/lib/types";
import { TagEditor } from "./tag-editor";

export function TagDialog({
  task,
  onOpenChange,
}: {
  task: Pick<Task, "id" | "tags" | "prompt">;
  onOpenChange: (open: boolean) => void;
}) {
  return (
    <Dialog open onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm">
        <DialogHeader>
          <DialogTitle>{t.library.tags}</DialogTitle>
          <DialogDescription className="line-clamp-2">{task.prompt}</DialogDescription>
        </DialogHeader>
        <TagEditor task={task} />
      </DialogContent>
    </Dialog>
  );
}
