import { AlertTriangle, CheckCircle2, Copy, X } from "lucide-react";
import { toast } from "sonner";
import { Hint } from "@/components/ui/hint";
import { t } from "@/i18n";
import { getImageUrl } from "@/lib/api";
import type { RefImage } from "../lib/form";

interface ImageThumbProps {
  image: RefImage;
  position: number;
  total: number;
  disabled: boolean;
  onOpen: () => void;
  onRemove: () => void;
}

async function copyRemote(url: string) {
  try {
    await navigator.clipboard.writeText(url);
    toast.success(t.create.uploader.copied);
  } catch (err) {
    console.error(err);
  }
}

export function ImageThumb({ image, position, total, disabled, onOpen, onRemove }: ImageThumbProps) {
  const synced = image.remoteUrl !== "";
  return (
    <div className="group relative rounded-xl border border-border bg-muted" data-testid="image-thumb">
      <button
        type="button"
        className="block aspect-square w-full cursor-zoom-in overflow-hidden rounded-t-xl"
        onClick={onOpen}
      >
        <img
          src={getImageUrl(image.localUrl)}
          alt={t.create.uploader.thumbAlt(position)}
          className="size-full object-cover transition-transform duration-300 group-hover:scale-105"
          draggable={false}
        />
      </button>
      <button
        type="button"
        aria-label={t.create.uploader.remove}
        disabled={disabled}
        onClick={onRemove}
        className="absolute top-1.5 right-1.5 flex size-6 cursor-pointer items-center justify-center rounded-full bg-black/70 text-white opacity-0 transition-opacity group-hover:opacity-100 focus-visible:opacity-100 disabled:hidden"
      >
        <X className="size-3.5" />
      </button>
      <div className="flex items-center justify-between gap-1 rounded-b-xl bg-black/60 px-2 py-1 text-[11px] text-white">
        <span className="tabular-nums">{t.create.uploader.position(position, total)}</span>
        <span className="flex items-center gap-1">
          {synced && (
            <Hint content={t.create.uploader.copy} align="end">
              <button
                type="button"
                aria-label={t.create.uploader.copy}
                className="cursor-pointer rounded p-0.5 hover:bg-white/20"
                onClick={() => void copyRemote(image.remoteUrl)}
              >
                <Copy className="size-3" />
              </button>
            </Hint>
          )}
          <Hint
            align="end"
            content={
              synced ? (
                <span className="block max-w-60 break-all">
                  {t.create.uploader.synced}
                  <br />
                  {image.remoteUrl}
                </span>
              ) : (
                t.create.uploader.notSynced
              )
            }
          >
            <button
              type="button"
              data-synced={synced}
              aria-label={synced ? t.create.uploader.synced : t.create.uploader.notSynced}
            >
              {synced ? (
                <CheckCircle2 className="size-3.5 text-emerald-400" />
              ) : (
                <AlertTriangle className="size-3.5 text-yellow-400" />
              )}
            </button>
          </Hint>
        </span>
      </div>
    </div>
  );
}
