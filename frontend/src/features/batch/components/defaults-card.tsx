import { Download, Settings2 } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { NativeSelect } from "@/components/ui/native-select";
import { t } from "@/i18n";
import { DURATIONS, RATIOS, STYLE_OPTIONS, durationLabel, ratioLabel, type BatchDefaults } from "../lib/options";
import { downloadTemplate } from "../lib/template";
import { Field } from "./field";

interface DefaultsCardProps {
  defaults: BatchDefaults;
  onChange: (defaults: BatchDefaults) => void;
}

export function DefaultsCard({ defaults, onChange }: DefaultsCardProps) {
  return (
    <Card>
      <CardHeader className="flex-row items-center justify-between">
        <CardTitle className="flex items-center gap-2">
          <Settings2 className="size-4 text-gold-400" />
          {t.batch.defaultsTitle}
        </CardTitle>
        <Button variant="outline" size="sm" onClick={downloadTemplate}>
          <Download />
          <span className="hidden sm:inline">{t.batch.templateDownload}</span>
          {t.batch.template}
        </Button>
      </CardHeader>
      <CardContent className="grid gap-4 sm:grid-cols-3">
        <Field id="batch-default-duration" label={t.batch.defaultDuration}>
          <NativeSelect
            id="batch-default-duration"
            value={String(defaults.duration)}
            onChange={(e) => onChange({ ...defaults, duration: Number(e.target.value) })}
          >
            {DURATIONS.map((d) => (
              <option key={d} value={String(d)}>
                {durationLabel(d)}
              </option>
            ))}
          </NativeSelect>
        </Field>
        <Field id="batch-default-ratio" label={t.batch.defaultRatio}>
          <NativeSelect
            id="batch-default-ratio"
            value={defaults.aspectRatio}
            onChange={(e) => onChange({ ...defaults, aspectRatio: e.target.value })}
          >
            {RATIOS.map((r) => (
              <option key={r} value={r}>
                {ratioLabel(r)}
              </option>
            ))}
          </NativeSelect>
        </Field>
        <Field id="batch-default-style" label={t.batch.defaultStyle}>
          <NativeSelect
            id="batch-default-style"
            value={defaults.style}
            onChange={(e) => onChange({ ...defaults, style: e.target.value })}
          >
            {STYLE_OPTIONS.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </NativeSelect>
        </Field>
      </CardContent>
    </Card>
  );
}
