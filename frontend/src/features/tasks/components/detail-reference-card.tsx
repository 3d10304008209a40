import { ImageIcon } from "lucide-react";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { t } from "@/i18n";
import { getImageUrl } from "@/lib/api";
import type { Task } from "@/lib/types";
import { referenceImages } from "../lib/task-view";
import { PreviewImage } from "./preview-image";

export function DetailReferenceCard({ task }: { task: Task }) {
  const images = referenceImages(task);
  if (images.length === 0) return null;
  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2 text-base">
          <ImageIcon className="size-4 text-gold-400" />
          {t.tasks.referenceImages}
        </CardTitle>
      </CardHeader>
      <CardContent>
        <div className="grid grid-cols-3 gap-3 sm:grid-cols-4 lg:grid-cols-6">
          {images.map((ref, i) => (
            <a
              key={`${ref}-${i}`}
              href={getImageUrl(ref)}
              target="_blank"
              rel="noreferrer"
              className="aspect-square overflow-hidden rounded-lg border border-border bg-muted transition hover:border-gold-400/40"
            >
              <PreviewImage
                src={getImageUrl(ref)}
                alt={t.tasks.referenceAltN(i + 1)}
                fallback={
                  <div className="flex size-full items-center justify-center text-muted-foreground/50">
                    <ImageIcon className="size-8" />
                  </div>
                }
                className="transition-transform duration-300 hover:scale-105"
              />
            </a>
          ))}
        </div>
      </CardContent>
    </Card>
  );
}
