import { useId } from "react";
import { Label } from "@/components/ui/label";
import { NativeSelect } from "@/components/ui/native-select";
import { t } from "@/i18n";
import type { ProviderOption } from "@/lib/providers";

interface DurationFieldProps {
  entry: ProviderOption | undefined;
  value: number;
  onChange: (value: number) => void;
}

// The read-only box shows this when an entry names neither a list, a range nor a fixed duration.
const SHOWN_FIXED = 8;

/** A select of listed durations, a slider over a range, or a fixed value. */
export function DurationField({ entry, value, onChange }: DurationFieldProps) {
  const id = useId();
  if (entry && entry.durations.length > 0) {
    return (
      <div className="space-y-2">
        <Label htmlFor={id}>{t.create.duration}</Label>
        <NativeSelect id={id} value={String(value)} onChange={(e) => onChange(Number(e.target.value))}>
          {!entry.durations.includes(value) && <option value={String(value)}>{t.create.seconds(value)}</option>}
          {entry.durations.map((d) => (
            <option key={d} value={String(d)}>
              {t.create.seconds(d)}
            </option>
          ))}
        </NativeSelect>
      </div>
    );
  }
  const range = entry?.durationRange;
  if (range) {
    return (
      <div className="space-y-2">
        <Label htmlFor={id}>{t.create.durationValue(value)}</Label>
        <input
          id={id}
          type="range"
          min={range.min}
          max={range.max}
          step={1}
          value={value}
          onChange={(e) => onChange(Number(e.target.value))}
          className="h-9 w-full cursor-pointer accent-gold-400"
        />
        <div className="flex justify-between text-xs text-muted-foreground">
          <span>{t.create.seconds(range.min)}</span>
          <span>{t.create.seconds(range.max)}</span>
        </div>
      </div>
    );
  }
  return (
    <div className="space-y-2">
      <Label htmlFor={id}>{t.create.duration}</Label>
      <div
        id={id}
        data-testid="fixed-duration"
        className="flex h-9 items-center rounded-lg border border-input bg-muted/60 px-3 text-sm text-muted-foreground"
      >
        {t.create.fixedSeconds(entry?.fixedDuration ?? SHOWN_FIXED)}
      </div>
    </div>
  );
}
