import { KeyRound } from "lucide-react";
import { lazy, Suspense, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";
import { cn } from "@/lib/utils";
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
  const isConnected = useAuthStore((s) => s.isConnected);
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
        onPointerEnter={() => void loadContent()}
        onFocus={() => void loadContent()}
        onClick={() => {
          setUsed(true);
          setOpen(true);
        }}
        className={cn(isConnected && !prominent && "border-emerald-500/30 text-emerald-500", triggerClassName)}
      >
        <KeyRound className="size-3.5" />
        {isConnected ? t.apiKey.connected : t.apiKey.setKey}
      </Button>
      {used && (
        <Suspense fallback={null}>
          <ApiKeyDialogContent open={open} onOpenChange={setOpen} returnFocusTo={trigger} />
        </Suspense>
      )}
    </>
  );
}
