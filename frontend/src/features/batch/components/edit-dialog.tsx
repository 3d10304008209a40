import { AlertCircle, ImagePlus, X } from "lucide-react";
import { useRef, useState } from "react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Label } from "@/components/ui/label";
import { Textarea } from "@/components/ui/textarea";
import type { ProviderOption } from "@/lib/providers";
import { t } from "@/i18n";
import { getImageUrl, validateImageFile } from "@/lib/api";
import { withLocalImage } from "../lib/bulk-images";
import { rowProblem } from "../lib/channel-rules";
import { NO_STYLE, styleOf } from "../lib/options";
import type { BatchRow } from "../lib/row";
import { ChannelFields } from "./channel-fields";
import { Field } from "./field";
import { IMAGE_ACCEPT } from "./import-cards";

export interface EditDialogProps {
  open: boolean;
  row: BatchRow;
  channels: readonly ProviderOption[];
  onSave: (row: BatchRow) => void;
  onClose: () => void;
}

export function EditDialog({ open, row, channels, onSave, onClose }: EditDialogProps) {
  const [copy, setCopy] = useState<BatchRow>(row);
  const picker = useRef<HTMLInputElement>(null);
  const set = (change: Partial<BatchRow>) => setCopy((c) => ({ ...c, ...change }));

  // A preview made here belongs to the copy until it is saved.
  const dropOwnPreview = (c: BatchRow) => {
    if (c._localImagePreview && c._localImagePreview !== row._localImagePreview)
      URL.revokeObjectURL(c._localImagePreview);
  };
  const cancel = () => {
    dropOwnPreview(copy);
    onClose();
  };
  const save = () => {
    if (!copy.prompt.trim()) {
      toast.error(t.batch.promptRequired);
      return;
    }
    onSave(copy);
    toast.success(t.batch.saved);
    onClose();
  };
  const pick = (file: File | undefined) => {
    if (!file) return;
    const problem = validateImageFile(file);
    if (problem) {
      toast.error(problem);
      return;
    }
    dropOwnPreview(copy);
    const next = withLocalImage(copy, file, (f) => URL.createObjectURL(f));
    setCopy({ ...next, _status: copy._status, _error: copy._error });
  };
  const removeImage = () => {
    dropOwnPreview(copy);
    set({
      _localImage: undefined,
      _localImagePreview: undefined,
      _remoteImageUrl: undefined,
      _imageLost: undefined,
      imageUrls: [],
    });
  };
  // What stands in the row's way: the channel's rules as the copy now stands, else the last failure.
  const problem = rowProblem(copy, channels) ?? (copy._status === "error" ? copy._error : undefined);

  const image = copy._localImagePreview ?? (copy.imageUrls[0] ? getImageUrl(copy.imageUrls[0]) : undefined);

  return (
    <Dialog open={open} onOpenChange={(o) => !o && cancel()}>
      <DialogContent className="max-h-[calc(100dvh-2rem)] overflow-y-auto sm:max-w-xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t.batch.editTitle}</DialogTitle>
        </DialogHeader>
        <div className="space-y-4">
          <Field id="batch-edit-prompt" label={t.batch.promptLabel}>
            <Textarea
              id="batch-edit-prompt"
              rows={4}
              value={copy.prompt}
              placeholder={t.batch.promptPlaceholder}
              onChange={(e) => set({ prompt: e.target.value })}
            />
          </Field>
          <div className="grid grid-cols-2 gap-4 sm:grid-cols-3">
            <ChannelFields
              idPrefix="batch-edit"
              values={{ ...copy, style: copy.style ?? NO_STYLE }}
              channels={channels}
              onChange={(v) => set({ ...v, style: styleOf(v.style) })}
              labels={{
                channel: t.batch.channelLabel,
                model: t.batch.modelLabel,
                duration: t.batch.durationLabel,
                ratio: t.batch.ratioLabel,
                style: t.batch.styleLabel,
              }}
            />
          </div>
          {problem && (
            <p
              role="alert"
              data-testid="row-problem"
              className="flex items-start gap-2 rounded-lg border border-red-500/30 bg-red-500/10 px-3 py-2 text-sm text-red-600 dark:text-red-300"
            >
              <AlertCircle className="mt-0.5 size-4 shrink-0" />
              <span className="min-w-0 break-words">{problem}</span>
            </p>
          )}
          <div className="space-y-2">
            <Label>{t.batch.imageLabel}</Label>
            <div className="flex items-center gap-4">
              {image ? (
                <div className="relative size-20 overflow-hidden rounded-lg border border-border bg-muted">
                  <img src={image} alt={t.batch.previewAlt} className="size-full object-cover" />
                  <button
                    type="button"
                    title={t.batch.removeImage}
                    aria-label={t.batch.removeImage}
                    onClick={removeImage}
                    className="absolute top-1 right-1 flex size-5 cursor-pointer items-center justify-center rounded-full bg-black/70 text-white hover:bg-red-500"
                  >
                    <X className="size-3" />
                  </button>
                </div>
              ) : (
                <button
                  type="button"
                  onClick={() => picker.current?.click()}
                  className="flex size-20 cursor-pointer flex-col items-center justify-center gap-1 rounded-lg border-2 border-dashed border-border text-xs text-muted-foreground transition-colors hover:border-gold-400/50 hover:text-gold-400"
                >
                  <ImagePlus className="size-5" />
                  {t.batch.addImage}
                </button>
              )}
              <input
                ref={picker}
                type="file"
                accept={IMAGE_ACCEPT}
                hidden
                onChange={(e) => {
                  pick(e.target.files?.[0]);
                  e.target.value = "";
                }}
              />
              <div className="space-y-1 text-xs text-muted-foreground">
                <p>{t.batch.imageTypes}</p>
                <p>{t.batch.imageMaxSize}</p>
              </div>
            </div>
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={cancel}>
            {t.batch.cancel}
          </Button>
          <Button onClick={save}>{t.batch.save}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
