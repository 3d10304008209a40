import { ExternalLink, QrCode } from "lucide-react";
import { lazy, Suspense, useState } from "react";
import { Button } from "@/components/ui/button";
import { useHeaderSettings } from "@/features/settings";
import { t } from "@/i18n";

const QrDialog = lazy(() => import("./qr-dialog"));

export function HeaderLink() {
  const header = useHeaderSettings();
  const [qrOpen, setQrOpen] = useState(false);
  const [qrUsed, setQrUsed] = useState(false);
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
        <>
          <Button
            variant="ghost"
            size="icon-sm"
            className="hidden sm:inline-flex"
            title={t.nav.qrCode}
            aria-label={t.nav.qrCode}
            onClick={() => {
              setQrUsed(true);
              setQrOpen(true);
            }}
          >
            <QrCode className="size-4" />
          </Button>
          {qrUsed && (
            <Suspense fallback={null}>
              <QrDialog src={qrcodeUrl} open={qrOpen} onOpenChange={setQrOpen} />
            </Suspense>
          )}
        </>
      )}
    </>
  );
}
