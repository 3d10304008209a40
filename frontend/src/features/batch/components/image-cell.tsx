import { ImagePlus } from "lucide-react";
import { getImageUrl } from "@/lib/api";
import { t } from "@/i18n";
import type { BatchRow } from "../lib/row";
import { DropZone } from "./drop-zone";
import { IMAGE_ACCEPT } from "./import-cards";

interface ImageCellProps {
  row: BatchRow;
  disabled: boolean;
  onFile: (id: string, file: File) => void;
}

export function ImageCell({ row, disabled, onFile }: ImageCellProps) {
  const src = row._localImagePreview ?? (row.imageUrls[0] ? getImageUrl(row.imageUrls[0]) : undefined);
  if (src) {
    return (
      <div className="relative size-10 overflow-hidden rounded-md border border-border bg-muted">
        <img src={src} alt={t.batch.previewAlt} loading="lazy" className="size-full object-cover" />
        <span className="absolute inset-x-0 bottom-0 bg-black/65 text-center text-[9px] leading-3.5 font-medium text-white">
          {row._localImagePreview ? t.batch.local : t.batch.url}
        </span>
      </div>
    );
  }
  return (
    <DropZone
      accept={IMAGE_ACCEPT}
      label={t.batch.pickImage}
      disabled={disabled}
      onFiles={([file]) => file && onFile(row._id, file)}
      className="size-10 rounded-md border-[1.5px]"
    >
      <ImagePlus className="size-4 text-muted-foreground" />
    </DropZone>
  );
}
