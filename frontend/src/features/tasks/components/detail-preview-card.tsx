import { CheckCircle2, ClipboardCopy, ImageIcon, Loader2, Maximize2, Video } from "lucide-react";
import { useState } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Progress } from "@/components/ui/progress";
import { t } from "@/i18n";
import { getPictureUrl, getThumbnailUrl, getVideoUrl } from "@/lib/api";
import type { Task } from "@/lib/types";
import { copyWithToast } from "../hooks/use-copy";
import { statusDisplay } from "../lib/status";
import { canOpenFolder, isDownloaded, isImageTask, taskProgress, text } from "../lib/task-view";
import { EstimateLine } from "./estimate-line";
import { VideoDialog } from "./lazy-dialogs";
import { PreviewImage } from "./preview-image";

export function DetailPreviewCard({ task }: { task: Task }) {
  const image = isImageTask(task);
  const src = image ? getPictureUrl(task) : getVideoUrl(task);
  const inFlight = statusDisplay(task.status).inFlight;
  const progress = taskProgress(task);
  const [fullSize, setFullSize] = useState(false);
  const Mark = image ? ImageIcon : Video;

  return (
    <Card>
      <CardHeader className="flex-row items-center justify-between">
        <CardTitle className="flex items-center gap-2 text-base">
          <Mark className="size-4 text-gold-400" />
          {image ? t.tasks.picture : t.tasks.preview}
        </CardTitle>
        {isDownloaded(task) && (
          <Badge tone="green">
            <CheckCircle2 />
            {t.tasks.downloaded}
          </Badge>
        )}
      </CardHeader>
      <CardContent className="space-y-3">
        <div className="relative aspect-video overflow-hidden rounded-xl border border-border bg-black/90">
          {src && image ? (
            <button
              type="button"
              onClick={() => setFullSize(true)}
              className="group/picture relative size-full cursor-zoom-in"
              aria-label={t.tasks.viewFullSize}
            >
              <PreviewImage
                src={src}
                alt={t.tasks.pictureAlt}
                className="object-contain"
                fallback={<ImageIcon className="mx-auto size-12 text-muted-foreground/50" />}
              />
              <span className="absolute right-2 bottom-2 flex items-center gap-1 rounded-md bg-black/65 px-2 py-1 text-xs text-white opacity-80 transition-opacity group-hover/picture:opacity-100">
                <Maximize2 className="size-3" />
                {t.tasks.viewFullSize}
              </span>
            </button>
          ) : src ? (
            <video
              key={src}
              src={src}
              poster={getThumbnailUrl(task)}
              controls
              playsInline
              className="size-full object-contain"
            />
          ) : (
            <div className="flex size-full flex-col items-center justify-center gap-3 bg-muted p-6 text-muted-foreground">
              <div className="relative">
                <Mark className="size-12 text-muted-foreground/50" />
                {inFlight && <Loader2 className="absolute -right-3 -bottom-2 size-6 animate-spin text-gold-400" />}
              </div>
              {inFlight ? (
                <div className="w-full max-w-56 space-y-2 text-center">
                  <p className="text-sm font-medium text-foreground">{t.tasks.generating}</p>
                  <Progress value={progress} className="h-1.5" />
                  <p className="text-xs tabular-nums">{progress}%</p>
                  <EstimateLine
                    provider={task.provider?.name}
                    model={task.model?.name}
                    createdAt={task.createdAt}
                    className="text-xs"
                  />
                </div>
              ) : (
                <p className="text-sm">{image ? t.tasks.noPicture : t.tasks.noVideo}</p>
              )}
            </div>
          )}
        </div>
        {src && canOpenFolder(task) && (
          <Button
            variant="outline"
            size="sm"
            className="w-full"
            onClick={() => void copyWithToast(text(task.localVideoPath), t.tasks.localPath)}
          >
            <ClipboardCopy />
            {t.tasks.copyLocalPath}
          </Button>
        )}
        {image && <VideoDialog task={task} open={fullSize} onOpenChange={setFullSize} />}
      </CardContent>
    </Card>
  );
}
