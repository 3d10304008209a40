import { ImageIcon } from "lucide-react";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { t } from "@/i18n";
import type { RefImage } from "../lib/form";
import { imageLimit, type ProviderOption } from "@/lib/providers";
import { ImageUploader } from "./image-uploader";

interface ImagesCardProps {
  entry: ProviderOption | undefined;
  images: RefImage[];
  disabled: boolean;
  onAdd: (images: RefImage[]) => void;
  onRemove: (index: number) => void;
}

/** The reference images of a task, as many as its channel takes. */
export function ImagesCard({ entry, images, disabled, onAdd, onRemove }: ImagesCardProps) {
  const maxImages = entry?.maxImages;
  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <ImageIcon className="size-4 text-gold-400" />
          {t.create.imagesCard}
        </CardTitle>
      </CardHeader>
      <CardContent className="space-y-3">
        <ImageUploader
          images={images}
          limit={imageLimit(entry)}
          disabled={disabled}
          onAdd={onAdd}
          onRemove={onRemove}
        />
        <p className="text-xs text-muted-foreground">{t.library.dropHint}</p>
        {/* Only a positive limit is one: without it (0 or absent) the uploader takes five. */}
        {maxImages !== undefined && maxImages > 0 && maxImages < 5 && (
          <p className="text-xs text-gold-400">{t.create.maxImagesHint(maxImages)}</p>
        )}
      </CardContent>
    </Card>
  );
}
