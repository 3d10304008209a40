import { ChevronDown, Pause, Play } from "lucide-react";
import { useEffect, useId, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";

interface ProviderMenuProps {
  providers: readonly { name: string; displayName: string }[];
  /** The providers whose sending is held. */
  held: readonly string[];
  disabled: boolean;
  onChange: (change: { pause: boolean; provider: string }) => void;
}

/** A small list under the pause button: pause or resume one provider's sending. */
export function ProviderMenu({ providers, held, disabled, onChange }: ProviderMenuProps) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const listId = useId();

  // A press outside or Escape closes it, the way a menu does.
  useEffect(() => {
    if (!open) return;
    const onPointer = (e: PointerEvent) => {
      if (!box.current?.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      setOpen(false);
      trigger.current?.focus();
    };
    document.addEventListener("pointerdown", onPointer);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPointer);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);

  return (
    <div ref={box} className="relative">
      <Button
        ref={trigger}
        size="sm"
        variant="outline"
        className="rounded-l-none border-l-0 px-2"
        aria-label={t.queue.providerMenu}
        title={t.queue.providerMenu}
        aria-expanded={open}
        aria-controls={listId}
        disabled={disabled}
        onClick={() => setOpen((o) => !o)}
      >
        <ChevronDown className={open ? "rotate-180 transition-transform" : "transition-transform"} />
      </Button>
      {open && (
        <div
          id={listId}
          role="group"
          aria-label={t.queue.providerMenu}
          className="absolute top-full right-0 z-40 mt-1.5 min-w-56 rounded-xl border border-border bg-popover p-1 text-popover-foreground shadow-xl"
        >
          <p className="px-2 py-1.5 text-xs text-muted-foreground">{t.queue.providerMenu}</p>
          {providers.map((p) => {
            const paused = held.includes(p.name);
            return (
              <button
                key={p.name}
                type="button"
                className="flex w-full cursor-pointer items-center gap-2 rounded-lg px-2 py-1.5 text-left text-sm outline-none hover:bg-accent focus-visible:bg-accent focus-visible:ring-2 focus-visible:ring-ring [&_svg]:size-4 [&_svg]:shrink-0"
                onClick={() => {
                  setOpen(false);
                  onChange({ pause: !paused, provider: p.name });
                }}
              >
                {paused ? <Play className="text-gold-400" /> : <Pause className="text-muted-foreground" />}
                {paused ? t.queue.resumeProvider(p.displayName) : t.queue.pauseProvider(p.displayName)}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
