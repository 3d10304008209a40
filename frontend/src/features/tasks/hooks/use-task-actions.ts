import { useNavigate } from "react-router";
import { toast } from "sonner";
import { t } from "@/i18n";
import {
  useCancelTask,
  useDeleteTask,
  useOpenFolder,
  useRetryTask,
  useTriggerDownload,
  useTriggerPoll,
} from "../api/task-actions";

const reason = (error: unknown) => (error instanceof Error ? error.message : undefined);

/**
 * The actions on one task. The list answers quietly (its rows redraw from the new data);
 * the detail view confirms each with a toast.
 */
export function useTaskActions(where: "list" | "detail") {
  const navigate = useNavigate();
  const poll = useTriggerPoll();
  const download = useTriggerDownload();
  const openFolder = useOpenFolder();
  const remove = useDeleteTask();
  const cancel = useCancelTask();
  const retry = useRetryTask();
  const inDetail = where === "detail";

  return {
    poll: (id: string) =>
      poll.mutate(id, {
        onSuccess: () => inDetail && toast.success(t.tasks.pollTriggered),
        onError: (error) =>
          inDetail
            ? toast.error(t.tasks.pollFailed, { description: reason(error) })
            : console.error(t.tasks.pollFailedConsole, error),
      }),
    download: (id: string) =>
      download.mutate(id, {
        onSuccess: () => inDetail && toast.success(t.tasks.downloadTriggered),
        onError: (error) =>
          inDetail
            ? toast.error(t.tasks.downloadFailed, { description: reason(error) })
            : console.error(t.tasks.downloadFailedConsole, error),
      }),
    openFolder: (filePath: string) =>
      openFolder.mutate(filePath, {
        // A machine without a file manager says so; the server's answer names the reason.
        onError: (error) => {
          console.debug(t.tasks.openFolderFailedConsole, error);
          toast.error(t.tasks.openFolderFailed, { description: reason(error) });
        },
      }),
    remove: (id: string) =>
      remove.mutate(id, {
        onSuccess: () => {
          toast.success(t.tasks.deleted);
          if (inDetail) void navigate("/tasks");
        },
        onError: (error) => toast.error(t.tasks.deleteFailed, { description: reason(error) }),
      }),
    // Unlike poll and download these answer with a toast in the list too: they change where the task goes.
    cancel: (id: string) =>
      cancel.mutate(id, {
        onSuccess: (body) => toast.success(t.tasks.cancelled, { description: body?.message }),
        onError: (error) => toast.error(t.tasks.cancelFailed, { description: reason(error) }),
      }),
    retry: (id: string) =>
      retry.mutate(id, {
        onSuccess: () => toast.success(t.tasks.retried),
        onError: (error) => toast.error(t.tasks.retryFailed, { description: reason(error) }),
      }),
    polling: poll.isPending,
    cancelling: cancel.isPending,
    retrying: retry.isPending,
    downloading: download.isPending,
    deleting: remove.isPending,
  };
}
