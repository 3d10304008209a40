import { zodResolver } from "@hookform/resolvers/zod";
import { Coins, Film, Image as ImageIcon, Loader2, Save } from "lucide-react";
import { useMemo, useRef } from "react";
import { useForm } from "react-hook-form";
import { Button } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/skeleton";
import { toast } from "@/components/ui/toast";
import { t } from "@/i18n";
import type { CostSettings, ProviderConfig } from "@/lib/types";
import { useCostSettings, useSaveCostSettings } from "../api/use-cost-settings";
import { buildCostUpdate, costSchema, MAX_UNIT_LENGTH, toCostFormValues, type CostFormValues } from "../lib/cost-form";
import { SectionCard } from "./section-card";
import { TextField } from "./text-field";

type Catalogue = Record<string, ProviderConfig> | null | undefined;

const messageOf = (err: unknown) => (err instanceof Error && err.message) || t.settings.saveFailed;

/** The rows' indexes grouped by provider, in the rows' order. */
function byProvider(rows: CostFormValues["prices"]) {
  const groups: { provider: string; name: string; image: boolean; indexes: number[] }[] = [];
  rows.forEach((row, i) => {
    const last = groups.at(-1);
    if (last?.provider === row.provider) last.indexes.push(i);
    else groups.push({ provider: row.provider, name: row.providerName, image: row.image, indexes: [i] });
  });
  return groups;
}

function CostsForm({ settings, catalogue }: { settings: CostSettings; catalogue: Catalogue }) {
  const stored = useRef(settings);
  const resolver = useMemo(() => zodResolver(costSchema()), []);
  const form = useForm<CostFormValues>({
    defaultValues: toCostFormValues(settings, catalogue),
    resolver,
    mode: "onChange",
  });
  const { register, handleSubmit, reset, formState, getValues } = form;
  const { errors, isDirty } = formState;
  const save = useSaveCostSettings();
  const groups = useMemo(() => byProvider(getValues("prices")), [getValues]);

  const onValid = async (values: CostFormValues) => {
    const update = buildCostUpdate(stored.current.prices, values);
    try {
      const { message } = await save.mutateAsync(update);
      stored.current = update;
      reset(toCostFormValues(update, catalogue));
      toast.success(t.cost.saved, message ? { description: message } : undefined);
    } catch (err) {
      toast.error(t.settings.saveFailed, { description: messageOf(err) });
    }
  };

  return (
    <form
      noValidate
      onSubmit={handleSubmit(onValid, () => toast.error(t.settings.invalid))}
      className="space-y-5"
      data-testid="costs-form"
    >
      <div className="grid gap-4 sm:grid-cols-2">
        <TextField
          label={t.cost.unitLabel}
          placeholder={t.cost.unitPlaceholder}
          maxLength={MAX_UNIT_LENGTH}
          {...register("unit")}
        />
        <TextField
          label={t.cost.budgetLabel}
          placeholder={t.cost.budgetPlaceholder}
          inputMode="decimal"
          className="tabular-nums"
          error={errors.dailyBudget?.message}
          {...register("dailyBudget")}
        />
      </div>
      {groups.map((group) => {
        const Icon = group.image ? ImageIcon : Film;
        const per = group.image ? t.cost.perImage : t.cost.perSecond;
        return (
          <fieldset key={group.provider} className="space-y-3 rounded-xl border border-border p-4">
            <legend className="flex items-center gap-2 px-1 text-sm font-medium">
              <Icon className="size-4 text-gold-400" />
              {group.name}
              <span className="font-mono text-xs font-normal text-muted-foreground">{group.provider}</span>
            </legend>
            <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
              {group.indexes.map((i) => {
                const row = getValues(`prices.${i}`);
                return (
                  <TextField
                    key={row.model}
                    label={`${row.modelName} · ${per}`}
                    inputMode="decimal"
                    className="tabular-nums"
                    placeholder={t.cost.unknown}
                    data-price={`${row.provider}/${row.model}`}
                    error={errors.prices?.[i]?.value?.message}
                    {...register(`prices.${i}.value`)}
                  />
                );
              })}
            </div>
          </fieldset>
        );
      })}
      <div className="flex justify-end">
        <Button type="submit" disabled={!isDirty || save.isPending}>
          {save.isPending ? <Loader2 className="animate-spin" /> : <Save />}
          {save.isPending ? t.settings.saving : t.cost.save}
        </Button>
      </div>
    </form>
  );
}

/** Prices per model and the daily budget, saved on their own button. */
export default function CostsCard({ catalogue }: { catalogue: Catalogue }) {
  const query = useCostSettings();
  return (
    <SectionCard icon={Coins} title={t.cost.settingsTitle} description={t.cost.settingsDescription}>
      {query.data ? (
        <CostsForm settings={query.data} catalogue={catalogue} />
      ) : query.isError ? (
        <p role="alert" className="text-sm text-red-500">
          {t.cost.loadFailed}: {query.error.message}
        </p>
      ) : (
        <div className="space-y-4" aria-busy="true">
          <Skeleton className="h-10 w-full" />
          <Skeleton className="h-24 w-full" />
        </div>
      )}
    </SectionCard>
  );
}
