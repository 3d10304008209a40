import { ImagePlus, Loader2, Upload } from "lucide-react";
import { useRef, useState, type DragEvent } from "react";
import { t } from "@/i18n";
import { cn } from "@/lib/utils";

// Offered in the picker; anything else that is dropped is refused by the check before upload.
export const IMAGE_ACCEPT = "image/jpeg,image/png,image/gif,image/webp,.jpg,.jpeg,.png,.gif,.webp";

interface DropZoneProps {
  limit: number;
  disabled: boolean;
  progress: number | null;
  onFiles: (files: File[]) => void;
}

/** Takes image files by drop or by the file picker it opens when clicked. */
export function DropZone({ limit, disabled, progress, onFiles }: DropZoneProps) {
  const input = useRef<HTMLInputElement>(null);
  const [over, setOver] = useState(false);
  const blocked = disabled || progress !== null;

  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setOver(false);
    if (!blocked) onFiles([...e.dataTransfer.files]);
  };

  return (
    <div
      role="button"
      tabIndex={blocked ? -1 : 0}
      aria-disabled={blocked}
      data-testid="image-drop-zone"
      onClick={() => !blocked && input.current?.click()}
      onKeyDown={(e) => {
        if (!blocked && (e.key === "Enter" || e.key === " ")) {
          e.preventDefault();
          input.current?.click();
        }
      }}
      onDragOver={(e) => {
        e.preventDefault();
        if (!blocked) setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={onDrop}
      className={cn(
        "group flex min-h-36 flex-col items-center justify-center gap-2 rounded-xl border-2 border-dashed border-border bg-muted/40 px-4 py-6 text-center transition-colors outline-none",
        "focus-visible:ring-[3px] focus-visible:ring-ring/40",
        blocked ? "cursor-not-allowed opacity-70" : "cursor-pointer hover:border-gold-400/50 hover:bg-accent",
        over && "border-gold-400 bg-accent",
      )}
    >
      <input
        ref={input}
        type="file"
        accept={IMAGE_ACCEPT}
        multiple
        hidden
        data-testid="image-file-input"
        onChange={(e) => {
          const files = [...(e.target.files ?? [])];
          e.target.value = "";
          onFiles(files);
        }}
      />
      <div className="flex size-11 items-center justify-center rounded-full bg-gold-400/10 text-gold-400">
        {progress !== null ? (
          <Loader2 className="size-5 animate-spin" />
        ) : over ? (
          <Upload className="size-5" />
        ) : (
          <ImagePlus className="size-5" />
        )}
      </div>
      {progress !== null ? (
        <p className="text-sm font-medium text-gold-400">{t.create.uploader.uploading(progress)}</p>
      ) : over ? (
        <p className="text-sm font-medium text-gold-400">{t.create.uploader.release}</p>
      ) : (
        <>
          <p className="text-sm font-medium">{t.create.uploader.dropHere}</p>
          <p className="text-xs text-muted-foreground">{t.create.uploader.accepts(limit)}</p>
          <p className="text-xs text-muted-foreground">{t.create.uploader.pasteHint}</p>
        </>
      )}
    </div>
  );
}
