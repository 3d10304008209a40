import { Dialog, DialogContent, DialogTitle } from "@/components/ui/dialog";
import { t } from "@/i18n";
import { getImageUrl } from "@/lib/api";

export default function ImagePreviewDialog({ url, onClose }: { url: string | null; onClose: () => void }) {
  return (
    <Dialog open={url !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-3xl p-3" aria-describedby={undefined}>
        <DialogTitle className="sr-only">{t.create.uploader.previewAlt}</DialogTitle>
        {url && (
          <img
            src={getImageUrl(url)}
            alt={t.create.uploader.previewAlt}
            className="max-h-[80vh] w-full rounded-xl object-contain"
          />
        )}
      </DialogContent>
    </Dialog>
  );
}
