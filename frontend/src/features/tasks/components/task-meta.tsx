import { Clock, Cpu, ImageIcon, Ratio } from "lucide-react";
import { t } from "@/i18n";
import type { Task } from "@/lib/types";
import { channelAndModel, imageSize, isImageTask, text } from "../lib/task-view";

/** What a task was asked for: its duration (a picture's size for an image task), ratio, channel and model. */
export function TaskMeta({ task }: { task: Task }) {
  const image = isImageTask(task);
  const { channel, model } = channelAndModel(task);
  return (
    <>
      {image ? (
        <span className="flex items-center gap-1" title={t.tasks.imageSize}>
          <ImageIcon className="size-3" />
          {imageSize(task)}
        </span>
      ) : (
        <span className="flex items-center gap-1" title={t.tasks.duration}>
          <Clock className="size-3" />
          {t.tasks.seconds(Number(task.duration) || 0)}
        </span>
      )}
      <span className="flex items-center gap-1" title={t.tasks.ratio}>
        <Ratio className="size-3" />
        {text(task.aspectRatio)}
      </span>
      {(channel || model) && (
        <span
          className="flex min-w-0 items-center gap-1"
          title={`${t.tasks.channel}: ${channel} · ${t.tasks.model}: ${model}`}
          data-testid="task-channel"
        >
          <Cpu className="size-3 shrink-0" />
          <span className="truncate">{[channel, model].filter(Boolean).join(" · ")}</span>
        </span>
      )}
    </>
  );
}
