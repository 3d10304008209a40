import { Settings2 } from "lucide-react";
import { useId } from "react";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Label } from "@/components/ui/label";
import { CostEstimate } from "@/features/library";
import { NativeSelect } from "@/components/ui/native-select";
import { t } from "@/i18n";
import { cn } from "@/lib/utils";
import { chosenImageSize, type CreateFormValues } from "../lib/form";
import type { ProviderOption, ProviderOptions } from "@/lib/providers";
import { NO_STYLE, STYLE_OPTIONS } from "@/lib/styles";
import { AdvancedOptions } from "./advanced-options";
import { DurationField } from "./duration-field";
import { OptionSwitch } from "./option-switch";

interface ParamsCardProps {
  options: ProviderOptions;
  entry: ProviderOption | undefined;
  form: CreateFormValues;
  setField: <K extends keyof CreateFormValues>(key: K, value: CreateFormValues[K]) => void;
  setProvider: (name: string) => void;
  /** How many tasks the form will make: the estimate is for all of them. */
  count?: number;
}

const VIDEO_RATIOS = [
  {
    value: "16:9",
    get label() {
      return t.create.ratios.landscape;
    },
  },
  {
    value: "9:16",
    get label() {
      return t.create.ratios.portrait;
    },
  },
];

/** The ratios offered: a video channel always offers the two, an image provider its own list. */
function ratioOptions(entry: ProviderOption | undefined) {
  if (!entry?.isImage || entry.aspectRatios.length === 0) return VIDEO_RATIOS;
  const labels: Record<string, string> = t.create.imageRatios;
  return entry.aspectRatios.map((value) => ({ value, label: labels[value] ?? value }));
}

export function ParamsCard({ options, entry, form, setField, setProvider, count = 1 }: ParamsCardProps) {
  const ids = { provider: useId(), model: useId(), ratio: useId(), style: useId(), size: useId() };
  const listed = options.some((p) => p.name === form.provider);
  const ratios = ratioOptions(entry);
  const ratio = ratios.some((r) => r.value === form.aspectRatio)
    ? form.aspectRatio
    : entry?.isImage
      ? ratios[0]!.value
      : "9:16";
  const sizes = entry?.isImage ? (entry.sizes ?? []) : [];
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
            <CostEstimate
              rows={Array.from({ length: count }, () => ({
                provider: form.provider,
                model: form.model,
                duration: entry?.isImage ? undefined : (entry?.fixedDuration ?? form.duration),
              }))}
            />
          </div>
        </div>

        <div className={cn("grid gap-4", entry?.supportsStyle ? "sm:grid-cols-3" : "sm:grid-cols-2")}>
          {entry?.isImage ? (
            sizes.length > 0 && (
              <div className="space-y-2">
                <Label htmlFor={ids.size}>{t.create.imageSize}</Label>
                <NativeSelect
                  id={ids.size}
                  name="imageSize"
                  value={chosenImageSize(form, entry) ?? ""}
                  onChange={(e) => setField("imageSize", e.target.value)}
                >
                  {sizes.map((size) => (
                    <option key={size} value={size}>
                      {size}
                    </option>
                  ))}
                </NativeSelect>
              </div>
            )
          ) : (
            <DurationField entry={entry} value={form.duration} onChange={(v) => setField("duration", v)} />
          )}
          <div className="space-y-2">
            <Label htmlFor={ids.ratio}>{t.create.ratio}</Label>
            <NativeSelect
              id={ids.ratio}
              name="aspectRatio"
              value={ratio}
              onChange={(e) => setField("aspectRatio", e.target.value)}
            >
              {ratios.map((r) => (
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
