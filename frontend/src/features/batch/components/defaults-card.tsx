import { Download, Settings2 } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { t } from "@/i18n";
import { DURATION_CHOICES, RATIO_CHOICES, STYLE_OPTIONS, type BatchDefaults } from "../lib/options";
import { downloadTemplate } from "../lib/template";
import { ChoiceSelect } from "./choice-select";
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
          <ChoiceSelect
            id="batch-default-duration"
            value={String(defaults.duration)}
            choices={DURATION_CHOICES}
            onChange={(v) => onChange({ ...defaults, duration: Number(v) })}
          />
        </Field>
        <Field id="batch-default-ratio" label={t.batch.defaultRatio}>
          <ChoiceSelect
            id="batch-default-ratio"
            value={defaults.aspectRatio}
            choices={RATIO_CHOICES}
            onChange={(v) => onChange({ ...defaults, aspectRatio: v })}
          />
        </Field>
        <Field id="batch-default-style" label={t.batch.defaultStyle}>
          <ChoiceSelect
            id="batch-default-style"
            value={defaults.style}
            choices={STYLE_OPTIONS}
            onChange={(v) => onChange({ ...defaults, style: v })}
          />
        </Field>
      </CardContent>
    </Card>
  );
}
