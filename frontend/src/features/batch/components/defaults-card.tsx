import { Download, Settings2 } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import type { ProviderOption } from "@/lib/providers";
import { t } from "@/i18n";
import type { BatchDefaults } from "../lib/options";
import { downloadTemplate } from "../lib/template";
import { ChannelFields } from "./channel-fields";

interface DefaultsCardProps {
  defaults: BatchDefaults;
  channels: readonly ProviderOption[];
  onChange: (defaults: BatchDefaults) => void;
}

export function DefaultsCard({ defaults, channels, onChange }: DefaultsCardProps) {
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
      <CardContent className="grid grid-cols-2 gap-4 sm:grid-cols-3">
        <ChannelFields
          idPrefix="batch-default"
          values={defaults}
          channels={channels}
          onChange={onChange}
          labels={{
            channel: t.batch.defaultChannel,
            model: t.batch.defaultModel,
            duration: t.batch.defaultDuration,
            ratio: t.batch.defaultRatio,
            style: t.batch.defaultStyle,
          }}
        />
      </CardContent>
    </Card>
  );
}
