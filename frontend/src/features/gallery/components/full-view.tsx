import { ChevronLeft, ChevronRight, Copy, FolderOpen } from "lucide-react";
import { useEffect } from "react";
import { Link } from "react-router";
import { toast } from "@/components/ui/toast";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { t } from "@/i18n";
import { api, getPictureUrl, getThumbnailUrl, getVideoUrl, isImageTask } from "@/lib/api";
import type { Task } from "@/lib/types";
import { StarButton, TagEditor } from "@/features/library";
import { channelAndModel, makeSimilarHref } from "@/features/tasks";

interface FullViewProps {
  tasks: Task[];
  index: number | null;
  onIndex: (index: number | null) => void;
}

/** One work at full size with its prompt and parameters; ← and → step to its neighbours. */
export function FullView({ tasks, index, onIndex }: FullViewProps) {
  const task = index === null ? undefined : tasks[index];
  const step = (by: number) => {
    if (index === null) return;
    const next = index + by;
    if (next >= 0 && next < tasks.length) onIndex(next);
  };

  useEffect(() => {
    if (index === null) return;
    const onKey = (e: KeyboardEvent) => {
      // Arrows in the tag field move its caret.
      if (e.target instanceof HTMLInputElement) return;
      if (e.key === "ArrowLeft") step(-1);
      else if (e.key === "ArrowRight") step(1);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  if (!task) return null;
  const image = isImageTask(task);
  const src = image ? getPictureUrl(task) : getVideoUrl(task);
  const { channel, model } = channelAndModel(task);
  const params = [`${channel} / ${model}`, image ? "" : `${task.duration}s`, task.aspectRatio, task.style ?? ""];

  return (
    <Dialog open onOpenChange={(open) => !open && onIndex(null)}>
      <DialogContent className="max-h-[92vh] max-w-5xl gap-0 overflow-y-auto p-0" data-gallery-view={task.id}>
        <div className="relative bg-black">
          {image ? (
            <img src={src} alt="" className="mx-auto block max-h-[65vh] w-auto max-w-full object-contain" />
          ) : (
            <video
              key={task.id}
              src={src}
              // Until the video has loaded its first frame the thumbnail stands in, at the work's size.
              poster={getThumbnailUrl(task)}
              controls
              autoPlay
              playsInline
              className="mx-auto block max-h-[65vh] w-full object-contain"
            />
          )}
          <Button
            variant="ghost"
            size="icon"
            aria-label={t.library.previous}
            disabled={index === 0}
            onClick={() => step(-1)}
            className="absolute top-1/2 left-2 -translate-y-1/2 rounded-full bg-black/50 text-white hover:bg-black/70"
          >
            <ChevronLeft />
          </Button>
          <Button
            variant="ghost"
            size="icon"
            aria-label={t.library.next}
            disabled={index === tasks.length - 1}
            onClick={() => step(1)}
            className="absolute top-1/2 right-2 -translate-y-1/2 rounded-full bg-black/50 text-white hover:bg-black/70"
          >
            <ChevronRight />
          </Button>
        </div>
        <div className="space-y-4 p-5">
          <div className="flex items-start gap-2">
            <DialogTitle className="flex-1 text-sm leading-relaxed font-normal wrap-anywhere">
              {task.prompt}
            </DialogTitle>
            <StarButton task={task} />
          </div>
          <DialogDescription className="flex flex-wrap gap-x-4 gap-y-1 text-xs text-muted-foreground">
            {params
              .filter((value) => value)
              .map((value, i) => (
                <span key={i}>{value}</span>
              ))}
          </DialogDescription>
          <TagEditor task={task} />
          <div className="flex flex-wrap gap-2">
            <Button asChild size="sm">
              <Link to={makeSimilarHref(task)}>
                <Copy className="size-4" />
                {t.library.makeSimilar}
              </Link>
            </Button>
            {task.localVideoPath && (
              <Button
                variant="outline"
                size="sm"
                onClick={() =>
                  void api.openFolder(task.localVideoPath ?? "").catch((err: Error) => toast.error(err.message))
                }
              >
                <FolderOpen className="size-4" />
                {t.library.openFolder}
              </Button>
            )}
          </div>
        </div>
      </DialogContent>
    </Dialog>
  );
}
