import { AlertCircle, Loader2, Save } from "lucide-react";
import { useMemo, useState } from "react";
import { toast } from "@/components/ui/toast";
import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { t } from "@/i18n";
import { reuploadLocalImage } from "@/lib/api";
import type { Task } from "@/lib/types";
import { useProvidersConfig } from "@/hooks/use-create-settings";
import { useUpdateTask } from "../api/use-update-task";
import { useFormState } from "../hooks/use-form-state";
import { resolveRemoteUrls } from "../lib/build-request";
import { promptError } from "../lib/form";
import { findProvider, providerOptions } from "@/lib/providers";
import { changedFields, taskToForm } from "../lib/task-form";
import { ImagesCard } from "./images-card";
import { ParamsCard } from "./params-card";
import { PromptCard } from "./prompt-card";

interface EditTaskDialogProps {
  task: Task;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

const messageOf = (err: unknown) => (err instanceof Error && err.message) || t.create.unknownError;

/** A queued task's request in the create form's own fields, checked by the same rules. */
export function EditTaskDialog({ task, open, onOpenChange }: EditTaskDialogProps) {
  const catalogue = useProvidersConfig();
  const options = useMemo(() => providerOptions(catalogue.data), [catalogue.data]);
  // The task as the dialog opened on it: an edit sends what differs from this.
  const [before] = useState(() => taskToForm(task));
  const f = useFormState(options, before);
  const { form, images } = f.state;
  const update = useUpdateTask();
  const [busy, setBusy] = useState(false);
  const [showRule, setShowRule] = useState(false);
  const [failure, setFailure] = useState<string>();
  const rule = showRule ? promptError(form.prompt) : undefined;

  const save = async () => {
    setShowRule(true);
    if (busy || promptError(form.prompt)) return;
    setBusy(true);
    setFailure(undefined);
    try {
      // Untouched images keep the copies they were stored with; only an edited list is re-hosted.
      let remote = images.map((img) => img.remoteUrl).filter((url) => url !== "");
      if (JSON.stringify(images) !== JSON.stringify(before.images)) {
        const resolved = await resolveRemoteUrls(images, reuploadLocalImage);
        if (!resolved.ok) {
          setFailure(`${t.create.imageRehostFailed(resolved.image.localUrl)}: ${resolved.error}`);
          return;
        }
        remote = resolved.urls;
      }
      const change = changedFields(before, f.state, remote, {
        before: findProvider(options, before.form.provider),
        after: f.entry,
      });
      if (Object.keys(change).length > 0) await update.mutateAsync({ id: task.id, change });
      toast.success(t.queue.saved);
      onOpenChange(false);
    } catch (err) {
      // Most often the sender took the task first: the program says it is no longer queued.
      setFailure(messageOf(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !busy && onOpenChange(next)}>
      {/* The fields scroll; the reason of a refusal and the buttons stay in view below them. */}
      <DialogContent className="flex max-h-[90dvh] max-w-2xl flex-col p-4 sm:p-6" data-testid="edit-task-dialog">
        <DialogHeader>
          <DialogTitle>{t.queue.editTitle}</DialogTitle>
          <DialogDescription>{t.queue.editDescription}</DialogDescription>
        </DialogHeader>
        <form
          id="edit-task-form"
          noValidate
          className="-mx-1 min-h-0 flex-1 space-y-4 overflow-y-auto px-1 pb-1"
          onSubmit={(e) => {
            e.preventDefault();
            void save();
          }}
        >
          <PromptCard value={form.prompt} error={rule} onChange={(v) => f.setField("prompt", v)} />
          <ImagesCard entry={f.entry} images={images} disabled={busy} onAdd={f.addImages} onRemove={f.removeImage} />
          <ParamsCard options={options} entry={f.entry} form={form} setField={f.setField} setProvider={f.setProvider} />
        </form>
        {failure && (
          <p
            role="alert"
            className="flex items-start gap-2 rounded-xl border border-red-500/30 bg-red-500/10 px-3 py-2 text-sm text-red-600 dark:text-red-400"
          >
            <AlertCircle className="mt-0.5 size-4 shrink-0" />
            <span className="min-w-0 break-words">
              <span className="font-medium">{t.queue.saveFailed}</span>: {failure}
            </span>
          </p>
        )}
        <DialogFooter>
          <Button type="button" variant="outline" disabled={busy} onClick={() => onOpenChange(false)}>
            {t.queue.cancel}
          </Button>
          <Button type="submit" form="edit-task-form" disabled={busy}>
            {busy ? <Loader2 className="animate-spin" /> : <Save />}
            {busy ? t.queue.saving : t.queue.save}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
