import { t } from "@/i18n";
import { ConfirmDialog } from "./lazy-dialogs";

export type PendingConfirm = "delete" | "cancel" | null;

interface TaskConfirmDialogsProps {
  confirming: PendingConfirm;
  onConfirmingChange: (next: PendingConfirm) => void;
  /** A queued task has not reached a gateway: cancelling it stops it for good. */
  queued?: boolean;
  onDelete: () => void;
  onCancel: () => void;
}

/** The questions asked before a task is deleted or cancelled, wherever its actions are shown. */
export function TaskConfirmDialogs({
  confirming,
  onConfirmingChange,
  queued,
  onDelete,
  onCancel,
}: TaskConfirmDialogsProps) {
  return (
    <>
      <ConfirmDialog
        open={confirming === "delete"}
        onOpenChange={(open) => onConfirmingChange(open ? "delete" : null)}
        title={t.tasks.confirmDeleteTitle}
        description={t.tasks.confirmDeleteText}
        onConfirm={onDelete}
      />
      <ConfirmDialog
        open={confirming === "cancel"}
        onOpenChange={(open) => onConfirmingChange(open ? "cancel" : null)}
        title={t.tasks.confirmCancelTitle}
        description={queued ? t.queue.confirmCancelText : t.tasks.confirmCancelText}
        dismissLabel={t.tasks.keepTask}
        confirmLabel={t.tasks.confirmCancel}
        onConfirm={onCancel}
      />
    </>
  );
}
