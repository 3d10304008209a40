import { ChevronDown, SlidersHorizontal } from "lucide-react";
import { useId, useState } from "react";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { t } from "@/i18n";
import { cn } from "@/lib/utils";
import type { CreateFormValues } from "../lib/form";
import type { ProviderOption } from "@/lib/providers";
import { OptionSwitch } from "./option-switch";

interface AdvancedOptionsProps {
  entry: ProviderOption;
  form: CreateFormValues;
  setField: <K extends keyof CreateFormValues>(key: K, value: CreateFormValues[K]) => void;
}

function TextField({
  label,
  placeholder,
  hint,
  value,
  onChange,
}: {
  label: string;
  placeholder: string;
  hint: string;
  value: string;
  onChange: (v: string) => void;
}) {
  const id = useId();
  return (
    <div className="space-y-2">
      <Label htmlFor={id}>{label}</Label>
      <Input id={id} value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
      <p className="text-xs text-muted-foreground">{hint}</p>
    </div>
  );
}

/** The section of rarer options; it starts closed on every visit. */
export function AdvancedOptions({ entry, form, setField }: AdvancedOptionsProps) {
  const [open, setOpen] = useState(false);
  const panel = useId();
  return (
    <div className="rounded-xl border border-border">
      <button
        type="button"
        aria-expanded={open}
        aria-controls={panel}
        onClick={() => setOpen((o) => !o)}
        className="flex w-full cursor-pointer items-center justify-between gap-2 rounded-xl px-4 py-3 text-sm font-medium transition-colors hover:bg-accent"
      >
        <span className="flex items-center gap-2">
          <SlidersHorizontal className="size-4 text-gold-400" />
          {t.create.advanced}
        </span>
        <ChevronDown className={cn("size-4 transition-transform", open && "rotate-180")} />
      </button>
      {open && (
        <div id={panel} className="space-y-3 border-t border-border p-4">
          {entry.supportsPrivate && (
            <OptionSwitch
              label={t.create.private}
              hint={t.create.privateHint}
              checked={form.private}
              onChange={(v) => setField("private", v)}
            />
          )}
          {entry.supportsStoryboard && (
            <OptionSwitch
              label={t.create.storyboard}
              hint={t.create.storyboardHint}
              checked={form.storyboard}
              onChange={(v) => setField("storyboard", v)}
            />
          )}
          {entry.supportsActorVideo && (
            <div className="grid gap-4 sm:grid-cols-2">
              <TextField
                label={t.create.actorUrl}
                placeholder={t.create.actorUrlPlaceholder}
                hint={t.create.actorUrlHint}
                value={form.actorVideoUrl}
                onChange={(v) => setField("actorVideoUrl", v)}
              />
              <TextField
                label={t.create.actorTime}
                placeholder={t.create.actorTimePlaceholder}
                hint={t.create.actorTimeHint}
                value={form.actorVideoTimestamp}
                onChange={(v) => setField("actorVideoTimestamp", v)}
              />
            </div>
          )}
        </div>
      )}
    </div>
  );
}
