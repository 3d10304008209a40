import { CheckCircle2, ImageIcon, Maximize2, Play, Video } from "lucide-react";
import { t } from "@/i18n";
import { getImageUrl, getPictureUrl, getThumbnailUrl, getVideoUrl } from "@/lib/api";
import type { Task } from "@/lib/types";
import { cn } from "@/lib/utils";
import { isImageTask, localImages, referenceImages } from "../lib/task-view";
import { PreviewImage } from "./preview-image";

function MediaMark({ gold, image }: { gold?: boolean; image?: boolean }) {
  const Icon = image ? ImageIcon : Video;
  return (
    <div className="flex size-full items-center justify-center" data-mark={image ? "image" : "video"}>
      <Icon className={cn("size-7", gold ? "text-gold-400" : "text-muted-foreground/60")} />
    </div>
  );
}

/**
 * The card's 128 × 80 preview; pressing it plays the video, or shows an image task's picture at
 * full size, when there is one, and does nothing else.
 */
export function TaskPreview({ task, onPlay }: { task: Task; onPlay: () => void }) {
  const image = isImageTask(task);
  const picture = image ? getPictureUrl(task) : undefined;
  const playable = image ? !!picture : !!getVideoUrl(task);
  const finished = task.status === "completed" && !!(task.videoUrl || task.localVideoPath);
  const references = referenceImages(task);
  const firstReference = references[0];
  const thumbnail = getThumbnailUrl(task);

  let content;
  if (finished) {
    const firstLocal = localImages(task)[0];
    const gold = <MediaMark gold image={image} />;
    const Mark = image ? Maximize2 : Play;
    content = (
      <>
        {picture ? (
          <PreviewImage src={picture} alt={t.tasks.pictureAlt} fallback={gold} />
        ) : thumbnail ? (
          <PreviewImage src={thumbnail} alt={t.tasks.thumbnailAlt} fallback={gold} />
        ) : firstLocal ? (
          <PreviewImage src={getImageUrl(firstLocal)} alt={t.tasks.referenceAlt} fallback={gold} />
        ) : (
          gold
        )}
        <span className="absolute inset-0 flex items-center justify-center bg-black/40 opacity-0 transition-opacity group-hover/preview:opacity-100">
          <span className="flex size-9 items-center justify-center rounded-full bg-gold-400/90 text-black shadow-[0_0_18px_var(--glow)]">
            <Mark className={image ? "size-4" : "ml-0.5 size-4 fill-current"} />
          </span>
        </span>
        <span className="absolute top-1 right-1 flex size-4 items-center justify-center rounded-full bg-emerald-500 text-white shadow">
          <CheckCircle2 className="size-3" />
        </span>
      </>
    );
  } else if (firstReference) {
    const grey = <MediaMark image={image} />;
    content = (
      <>
        <PreviewImage src={getImageUrl(firstReference)} alt={t.tasks.referenceAlt} fallback={grey} />
        <span className="absolute top-1 left-1 flex size-5 items-center justify-center rounded-md bg-black/55 text-white/90 backdrop-blur-sm">
          <ImageIcon className="size-3" />
        </span>
        {references.length > 1 && (
          <span className="absolute right-1 bottom-1 rounded-md bg-black/65 px-1.5 py-0.5 text-[10px] leading-none font-semibold text-white backdrop-blur-sm">
            +{references.length - 1}
          </span>
        )}
      </>
    );
  } else {
    content = <MediaMark image={image} />;
  }

  return (
    // Above the card's link: a press here plays, or does nothing, but never opens the detail view.
    <div
      className={cn(
        "group/preview relative z-10 h-20 w-32 shrink-0 overflow-hidden rounded-lg border border-border bg-muted",
        playable ? "cursor-pointer" : "cursor-default",
      )}
    >
      {playable ? (
        <button type="button" className="absolute inset-0 z-10 cursor-pointer" onClick={onPlay}>
          <span className="sr-only">{image ? t.tasks.viewFullSize : t.tasks.preview}</span>
        </button>
      ) : null}
      {content}
    </div>
  );
}
