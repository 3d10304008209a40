import { Settings2 } from "lucide-react";
import { useId } from "react";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Label } from "@/components/ui/label";
import { NativeSelect } from "@/components/ui/native-select";
import { t } from "@/i18n";
import { cn } from "@/lib/utils";
import type { CreateFormValues } from "../lib/form";
import type { ProviderOption, ProviderOptions } from "../lib/providers";
import { NO_STYLE, STYLE_OPTIONS } from "../lib/styles";
import { AdvancedOptions } from "./advanced-options";
import { DurationField } from "./duration-field";
import { OptionSwitch } from "./option-switch";

interface ParamsCardProps {
  options: ProviderOptions;
  entry: ProviderOption | undefined;
  form: CreateFormValues;
  setField: <K extends keyof CreateFormValues>(key: K, value: CreateFormValues[K]) => void;
  setProvider: (name: string) => void;
}

const RATIOS = [
  { value: "16:9", get label() { return t.create.ratios.landscape; } },
  { value: "9:16", get label() { return t.create.ratios.portrait; } },
];

export function ParamsCard({ options, entry, form, setField, setProvider }: ParamsCardProps) {
  const ids = { provider: useId(), model: useId(), ratio: useId(), style: useId() };
  const listed = options.some((p) => p.name === form.provider);
  const ratio = RATIOS.some((r) => r.value === form.aspectRatio) ? form.aspectRatio : "9:16";
  const style = form.style === "" ? NO_STYLE : form.style;
  const showSwitches = !!entry && (entry.supportsWatermark || entry.supportsThumbnail);
  const showAdvanced = !!entry && (entry.supportsPrivate || entry.supportsStoryboard || entry.supportsActorVideo);

  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Settings2 className="size-4 text-gold-400" />
          {t.create.paramsCard}
        </CardTitle>
      </CardHeader>
      <CardContent className="space-y-5">
        <div className="grid gap-4 sm:grid-cols-2">
          <div className="space-y-2">
            <Label htmlFor={ids.provider}>{t.create.provider}</Label>
            <NativeSelect
              id={ids.provider}
              name="provider"
              value={listed ? form.provider : ""}
              onChange={(e) => setProvider(e.target.value)}
            >
              {!listed && (
                <option value="" disabled>
                  {t.create.providerPlaceholder}
                </option>
              )}
              {options.map((p) => (
                <option key={p.name} value={p.name}>
                  {p.displayName}
                </option>
              ))}
            </NativeSelect>
          </div>
          <div className="space-y-2">
            <Label htmlFor={ids.model}>{t.create.model}</Label>
            <NativeSelect
              id={ids.model}
              name="model"
              value={form.model}
              onChange={(e) => setField("model", e.target.value)}
            >
              {entry?.models.some((m) => m.value === form.model) === false && (
                <option value={form.model}>{form.model}</option>
              )}
              {entry?.models.map((m) => (
                <option key={m.value} value={m.value}>
                  {m.label}
                </option>
              ))}
            </NativeSelect>
          </div>
        </div>

        <div className={cn("grid gap-4", entry?.supportsStyle ? "sm:grid-cols-3" : "sm:grid-cols-2")}>
          <DurationField entry={entry} value={form.duration} onChange={(v) => setField("duration", v)} />
          <div className="space-y-2">
            <Label htmlFor={ids.ratio}>{t.create.ratio}</Label>
            <NativeSelect
              id={ids.ratio}
              name="aspectRatio"
              value={ratio}
              onChange={(e) => setField("aspectRatio", e.target.value)}
            >
              {RATIOS.map((r) => (
                <option key={r.value} value={r.value}>
                  {r.label}
                </option>
              ))}
            </NativeSelect>
          </div>
          {entry?.supportsStyle && (
            <div className="space-y-2">
              <Label htmlFor={ids.style}>{t.create.style}</Label>
              <NativeSelect
                id={ids.style}
                name="style"
                value={style}
                onChange={(e) => setField("style", e.target.value === NO_STYLE ? "" : e.target.value)}
              >
                {!STYLE_OPTIONS.some((o) => o.value === style) && <option value={style}>{style}</option>}
                {STYLE_OPTIONS.map((o) => (
                  <option key={o.value} value={o.value}>
                    {o.label}
                  </option>
                ))}
              </NativeSelect>
            </div>
          )}
        </div>

        {showSwitches && (
          <div className="grid gap-3 sm:grid-cols-2">
            {entry.supportsWatermark && (
              <OptionSwitch
                label={t.create.watermark}
                hint={t.create.watermarkHint}
                checked={form.watermark}
                onChange={(v) => setField("watermark", v)}
              />
            )}
            {entry.supportsThumbnail && (
              <OptionSwitch
                label={t.create.thumbnail}
                hint={t.create.thumbnailHint}
                checked={form.thumbnail}
                onChange={(v) => setField("thumbnail", v)}
              />
            )}
          </div>
        )}

        {showAdvanced && <AdvancedOptions entry={entry} form={form} setField={setField} />}
      </CardContent>
    </Card>
  );
}
