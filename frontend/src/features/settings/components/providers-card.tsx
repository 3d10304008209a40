import { Boxes, Film, Image as ImageIcon } from "lucide-react";
import { useId } from "react";
import { Controller, type Control } from "react-hook-form";
import { Badge } from "@/components/ui/badge";
import { Label } from "@/components/ui/label";
import { Switch } from "@/components/ui/switch";
import { t } from "@/i18n";
import type { Defaults } from "@/lib/types";
import { cn } from "@/lib/utils";
import type { ProviderRow, SettingsFormValues } from "../lib/form-values";
import { SectionCard } from "./section-card";

interface ProviderSwitchProps {
  row: ProviderRow;
  index: number;
  control: Control<SettingsFormValues>;
}

function ProviderSwitch({ row, index, control }: ProviderSwitchProps) {
  const id = useId();
  const image = row.type === "image";
  const Icon = image ? ImageIcon : Film;
  const tx = t.settings.providers;
  return (
    <Controller
      control={control}
      name={`providers.${index}.enabled`}
      render={({ field }) => (
        <div
          className={cn(
            "flex items-center justify-between gap-3 rounded-xl border px-4 py-3 transition-colors",
            field.value ? "border-gold-400/30 bg-gold-400/5" : "border-border bg-muted/40",
          )}
        >
          <div className="flex min-w-0 items-center gap-3">
            <Icon className={cn("size-4 shrink-0", field.value ? "text-gold-400" : "text-muted-foreground")} />
            <div className="min-w-0 space-y-1">
              <Label htmlFor={id} className="block cursor-pointer truncate">
                {row.displayName}
              </Label>
              <div className="flex flex-wrap items-center gap-1.5 text-xs text-muted-foreground">
                <span className="font-mono">{row.name}</span>
                {row.type && <Badge tone={image ? "purple" : "blue"}>{image ? tx.image : tx.video}</Badge>}
                <span>{tx.models(row.models)}</span>
              </div>
            </div>
          </div>
          <Switch id={id} name={row.name} checked={field.value} onCheckedChange={field.onChange} />
        </div>
      )}
    />
  );
}

interface ProvidersCardProps {
  rows: ProviderRow[];
  control: Control<SettingsFormValues>;
  defaults: Defaults | null | undefined;
}

export function ProvidersCard({ rows, control, defaults }: ProvidersCardProps) {
  const tx = t.settings.providers;
  const defaultName = rows.find((r) => r.name === defaults?.provider)?.displayName ?? defaults?.provider;
  return (
    <SectionCard icon={Boxes} title={tx.title} description={tx.description} className="lg:col-span-2">
      {rows.length === 0 ? (
        <p className="text-sm text-muted-foreground">{tx.empty}</p>
      ) : (
        <div className="grid gap-3 sm:grid-cols-2">
          {rows.map((row, index) => (
            <ProviderSwitch key={row.name} row={row} index={index} control={control} />
          ))}
        </div>
      )}
      {defaults && (
        <div className="flex flex-wrap items-center gap-x-3 gap-y-1.5 rounded-xl border border-dashed border-border px-4 py-3 text-sm">
          <span className="text-muted-foreground">{tx.defaults}</span>
          <span className="font-medium">{defaultName}</span>
          <Badge tone="outline" className="font-mono">
            {defaults.model}
          </Badge>
          <Badge tone="outline">{defaults.aspectRatio}</Badge>
          <span className="w-full text-xs text-muted-foreground sm:ml-auto sm:w-auto">{tx.defaultsHint}</span>
        </div>
      )}
    </SectionCard>
  );
}
