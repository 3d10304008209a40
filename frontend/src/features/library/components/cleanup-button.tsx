import { Eraser } from "lucide-react";
import { lazy, Suspense, useState } from "react";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";

// The dialog's code loads the first time it opens, not with the page.
const CleanupDialog = lazy(() => import("./cleanup-dialog").then((m) => ({ default: m.CleanupDialog })));

/** The button that opens the clean-up dialog; used on the tasks page and the gallery. */
export function CleanupButton() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button variant="outline" size="sm" onClick={() => setOpen(true)}>
        <Eraser />
        {t.library.cleanup}
      </Button>
      {open && (
        <Suspense fallback={null}>
          <CleanupDialog onClose={() => setOpen(false)} />
        </Suspense>
      )}
    </>
  );
}
