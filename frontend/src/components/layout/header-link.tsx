import { ExternalLink, QrCode } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogHeader, DialogTitle, DialogTrigger } from "@/components/ui/dialog";
import { useHeaderSettings } from "@/features/settings";
import { t } from "@/i18n";

export function HeaderLink() {
  const header = useHeaderSettings();
  if (!header) return null;
  const { linkUrl, linkText, qrcodeUrl } = header;
  return (
    <>
      {linkUrl && (
        <Button variant="ghost" size="sm" className="hidden sm:inline-flex" asChild>
          <a href={linkUrl} target="_blank" rel="noopener noreferrer">
            <ExternalLink className="size-3.5" />
            {linkText || t.nav.officialSite}
          </a>
        </Button>
      )}
      {qrcodeUrl && (
        <Dialog>
          <DialogTrigger asChild>
            <Button variant="ghost" size="icon-sm" className="hidden sm:inline-flex" title={t.nav.qrCode}>
              <QrCode className="size-4" />
            </Button>
          </DialogTrigger>
          <DialogContent className="sm:max-w-sm">
            <DialogHeader>
              <DialogTitle>{t.nav.qrCode}</DialogTitle>
            </DialogHeader>
            <div className="flex justify-center rounded-xl bg-white p-4">
              <img src={qrcodeUrl} alt={t.nav.qrCode} className="max-h-[300px] w-auto object-contain" />
            </div>
          </DialogContent>
        </Dialog>
      )}
    </>
  );
}
