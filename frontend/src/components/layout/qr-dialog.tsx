import { Dialog, DialogContent, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { t } from "@/i18n";

interface QrDialogProps {
  src: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

export default function QrDialog({ src, open, onOpenChange }: QrDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-sm">
        <DialogHeader>
          <DialogTitle>{t.nav.qrCode}</DialogTitle>
        </DialogHeader>
        <div className="flex justify-center rounded-xl bg-white p-4">
          <img src={src} alt={t.nav.qrCode} className="max-h-[300px] w-auto object-contain" />
        </div>
      </DialogContent>
    </Dialog>
  );
}
