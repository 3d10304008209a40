import { FileSpreadsheet, Images, Upload } from "lucide-react";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { t } from "@/i18n";
import { DropZone } from "./drop-zone";

export const IMAGE_ACCEPT = ".jpg,.jpeg,.png,.gif,.webp,image/jpeg,image/png,image/gif,image/webp";

interface ImportCardsProps {
  onCsv: (file: File) => void;
  onImages: (files: File[]) => void;
}

export function ImportCards({ onCsv, onImages }: ImportCardsProps) {
  return (
    <div className="grid gap-4 md:grid-cols-2">
      <Card>
        <CardHeader>
          <CardTitle className="flex items-center gap-2">
            <FileSpreadsheet className="size-4 text-gold-400" />
            {t.batch.csvTitle}
          </CardTitle>
        </CardHeader>
        <CardContent>
          <DropZone
            accept=".csv,text/csv"
            label={t.batch.csvTitle}
            onFiles={([file]) => file && onCsv(file)}
            className="h-36 gap-2 px-4"
          >
            <Upload className="size-7 text-gold-400" />
            <p className="text-sm">{t.batch.csvDrop}</p>
            <p className="text-xs text-muted-foreground">{t.batch.csvColumns}</p>
          </DropZone>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle className="flex items-center gap-2">
            <Images className="size-4 text-gold-400" />
            {t.batch.imagesTitle}
          </CardTitle>
        </CardHeader>
        <CardContent>
          <DropZone
            accept={IMAGE_ACCEPT}
            multiple
            label={t.batch.imagesTitle}
            onFiles={onImages}
            className="h-36 gap-2 px-4"
          >
            <Images className="size-7 text-gold-400" />
            <p className="text-sm">{t.batch.imagesDrop}</p>
            <p className="text-xs text-muted-foreground">{t.batch.imageTypes}</p>
          </DropZone>
        </CardContent>
      </Card>
    </div>
  );
}
