import { KeyRound } from "lucide-react";
import { lazy, Suspense, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";
import { useAuthStore } from "@/stores/auth";

// The dialog's code loads on first use, keeping it out of every page's first download.
const loadContent = () => import("./api-key-dialog-content");
const ApiKeyDialogContent = lazy(loadContent);

interface ApiKeyDialogProps {
  triggerClassName?: string;
  /** The dashboard's notice shows the trigger as a primary button. */
  prominent?: boolean;
}

export function ApiKeyDialog({ triggerClassName, prominent = false }: ApiKeyDialogProps) {
  const hasKey = useAuthStore((s) => s.apiKey !== "");
  const [open, setOpen] = useState(false);
  const [used, setUsed] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);

  return (
    <>
      <Button
        ref={trigger}
        variant={prominent ? "default" : "outline"}
        size="sm"
        aria-haspopup="dialog"
        // The connection has its own indicator beside this button; this one is about the key.
        title={hasKey ? t.apiKey.triggerTitle : undefined}
        onPointerEnter={() => void loadContent()}
        onFocus={() => void loadContent()}
        onClick={() => {
          setUsed(true);
          setOpen(true);
        }}
        className={triggerClassName}
      >
        <KeyRound className="size-3.5" />
        {hasKey ? t.apiKey.trigger : t.apiKey.setKey}
      </Button>
      {used && (
        <Suspense fallback={null}>
          <ApiKeyDialogContent open={open} onOpenChange={setOpen} returnFocusTo={trigger} />
        </Suspense>
      )}
    </>
  );
}
