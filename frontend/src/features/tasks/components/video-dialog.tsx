import * as DialogPrimitive from "@radix-ui/react-dialog";
import { CheckCircle2, ExternalLink, X } from "lucide-react";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { t } from "@/i18n";
import { getPictureUrl, getVideoUrl } from "@/lib/api";
import type { Task } from "@/lib/types";
import { cn } from "@/lib/utils";
import { isDownloaded, isImageTask, text } from "../lib/task-view";
import { TaskMeta } from "./task-meta";

interface VideoDialogProps {
  task: Task;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** The finished work at full size: the video playing, or an image task's picture. */
export function VideoDialog({ task, open, onOpenChange }: VideoDialogProps) {
  const image = isImageTask(task);
  const src = image ? getPictureUrl(task) : getVideoUrl(task);
  const portrait = task.aspectRatio === "9:16";
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        showClose={false}
        className={cn(
          "gap-0 overflow-hidden border-white/10 bg-black p-0 text-white",
          image ? "max-w-4xl" : portrait ? "max-w-sm" : "max-w-3xl",
        )}
      >
        <div className="relative bg-black">
          {open && src && image && (
            <img
              src={src}
              alt={t.tasks.pictureAlt}
              className="mx-auto block max-h-[75vh] w-auto max-w-full bg-black object-contain"
            />
          )}
          {open && src && !image && (
            <video
              src={src}
              controls
              autoPlay
              playsInline
              className={cn(
                "mx-auto block max-h-[70vh] bg-black object-contain",
                portrait ? "aspect-9/16 h-[70vh] max-w-full" : "aspect-video w-full",
              )}
            />
          )}
          <DialogPrimitive.Close
            aria-label={t.tasks.close}
            className="absolute top-3 right-3 flex size-8 cursor-pointer items-center justify-center rounded-full bg-black/60 text-white/80 ring-1 ring-white/15 backdrop-blur transition hover:bg-black/80 hover:text-white focus-visible:ring-2 focus-visible:ring-gold-400 focus-visible:outline-none"
          >
            <X className="size-4" />
          </DialogPrimitive.Close>
        </div>
        <div className="space-y-2 border-t border-white/10 p-4">
          <DialogTitle className="line-clamp-2 text-sm leading-relaxed font-normal text-white/90">
            {text(task.prompt)}
          </DialogTitle>
          <DialogDescription asChild>
            <div className="flex flex-wrap items-center gap-x-4 gap-y-1 text-xs text-white/60">
              <TaskMeta task={task} />
              {image && src && (
                <a
                  href={src}
                  target="_blank"
                  rel="noreferrer"
                  className="flex items-center gap-1 text-gold-300 underline-offset-2 hover:underline"
                >
                  <ExternalLink className="size-3.5" />
                  {t.tasks.openFullSize}
                </a>
              )}
              {!image && isDownloaded(task) && (
                <span className="flex items-center gap-1 text-emerald-400">
                  <CheckCircle2 className="size-3.5" />
                  {t.tasks.downloadedLocal}
                </span>
              )}
            </div>
          </DialogDescription>
        </div>
      </DialogContent>
    </Dialog>
  );
}
