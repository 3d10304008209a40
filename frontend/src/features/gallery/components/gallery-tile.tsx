import { ImageIcon, Star } from "lucide-react";
import { memo, useRef } from "react";
import { t } from "@/i18n";
import { getPictureUrl, getThumbnailUrl, getVideoUrl, isImageTask } from "@/lib/api";
import type { Task } from "@/lib/types";

interface TileProps {
  task: Task;
  index: number;
  onOpen: (index: number) => void;
}

/**
 * One work: the local thumbnail, or for a video without one its first frame as the browser draws
 * it. Hovering a video plays it muted from the start.
 */
export const GalleryTile = memo(function GalleryTile({ task, index, onOpen }: TileProps) {
  const video = useRef<HTMLVideoElement>(null);
  const image = isImageTask(task);
  const picture = image ? getPictureUrl(task) : getThumbnailUrl(task);
  const source = image ? undefined : getVideoUrl(task);

  const play = () => {
    const v = video.current;
    if (!v || !source) return;
    if (!v.getAttribute("src")) v.src = source;
    void v.play().catch(() => undefined);
  };
  const stop = () => video.current?.pause();

  return (
    <button
      type="button"
      data-gallery-tile={task.id}
      aria-label={t.library.open(task.prompt)}
      onClick={() => onOpen(index)}
      onPointerEnter={play}
      onPointerLeave={stop}
      onFocus={play}
      onBlur={stop}
      className="group glass flex w-full flex-col overflow-hidden rounded-xl text-left outline-none transition hover:border-gold-400/40 focus-visible:ring-2 focus-visible:ring-ring"
    >
      <span className="relative block aspect-video w-full overflow-hidden bg-muted">
        {picture ? (
          <img src={picture} alt="" loading="lazy" decoding="async" className="size-full object-cover" />
        ) : source ? (
          <video
            ref={video}
            src={`${source}#t=0.1`}
            preload="metadata"
            muted
            playsInline
            className="size-full object-cover"
            aria-hidden
          />
        ) : (
          <span className="flex size-full items-center justify-center text-muted-foreground">
            <ImageIcon className="size-6" />
          </span>
        )}
        {picture && source && (
          <video
            ref={video}
            muted
            loop
            playsInline
            preload="none"
            aria-hidden
            className="absolute inset-0 size-full object-cover opacity-0 transition-opacity group-hover:opacity-100 group-focus-visible:opacity-100"
          />
        )}
        {task.starred && (
          <Star className="absolute top-2 right-2 size-4 fill-gold-400 text-gold-400 drop-shadow" aria-hidden />
        )}
      </span>
      <span className="line-clamp-1 px-3 py-2 text-xs text-muted-foreground">{task.prompt}</span>
    </button>
  );
});
