import * as z from "zod/v4/mini";
import { t } from "@/i18n";
import type { CostSettings, ModelPrices, ProviderConfig } from "@/lib/types";

/** One model's price as the form edits it: per second of video or per picture. */
export interface PriceRow {
  provider: string;
  providerName: string;
  model: string;
  modelName: string;
  image: boolean;
  value: string;
}

/** The form's values. Amounts stay text until they are checked, as the inputs give them. */
export interface CostFormValues {
  unit: string;
  dailyBudget: string;
  prices: PriceRow[];
}

// The program takes a unit of at most this many characters; the input holds no more.
export const MAX_UNIT_LENGTH = 16;

/**
 * An amount as typed: empty is none (an unknown price, no budget), else a finite number not below
 * 0. Undefined for anything else, which is refused in its field and never sent.
 */
export function parseAmount(text: string): number | null | undefined {
  const s = text.trim();
  if (s === "") return null;
  // Number() would take "0x10", "1e3" and " " as numbers; a price is written in plain decimals.
  if (!/^(\d+\.?\d*|\.\d+)$/.test(s)) return undefined;
  const n = Number(s);
  return Number.isFinite(n) ? n : undefined;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown) => (typeof v === "string" ? v : "");
const byName = ([a]: [string, unknown], [b]: [string, unknown]) => (a < b ? -1 : a > b ? 1 : 0);

/** A row for each model of every provider in the catalogue, disabled ones too, in the order of their names. */
export function priceRows(
  catalogue: Record<string, ProviderConfig> | null | undefined,
  prices: ModelPrices,
): PriceRow[] {
  return Object.entries(catalogue ?? {})
    .filter((e): e is [string, ProviderConfig] => isObject(e[1]))
    .sort(byName)
    .flatMap(([provider, entry]) =>
      (Array.isArray(entry.models) ? entry.models.filter(isObject) : [])
        .filter((m) => text(m.name) !== "")
        .map((m) => {
          const model = text(m.name);
          const price = prices[provider]?.[model];
          return {
            provider,
            providerName: text(entry.displayName) || provider,
            model,
            modelName: text(m.displayName) || model,
            image: entry.type === "image",
            value: price === undefined ? "" : String(price),
          };
        }),
    );
}

export function toCostFormValues(
  settings: CostSettings,
  catalogue: Record<string, ProviderConfig> | null | undefined,
): CostFormValues {
  return {
    unit: settings.unit,
    dailyBudget: settings.dailyBudget === null ? "" : String(settings.dailyBudget),
    prices: priceRows(catalogue, settings.prices),
  };
}

/**
 * What the save sends. The program replaces every price with the ones given, so prices of models
 * the catalogue no longer lists are carried over from `stored` rather than lost.
 */
export function buildCostUpdate(stored: ModelPrices, values: CostFormValues): CostSettings {
  const prices: ModelPrices = {};
  for (const [provider, models] of Object.entries(stored)) prices[provider] = { ...models };
  for (const row of values.prices) {
    const price = parseAmount(row.value);
    const models = (prices[row.provider] ??= {});
    if (price === null || price === undefined) delete models[row.model];
    else models[row.model] = price;
  }
  for (const [provider, models] of Object.entries(prices))
    if (Object.keys(models).length === 0) delete prices[provider];
  return { unit: values.unit.trim(), dailyBudget: parseAmount(values.dailyBudget) ?? null, prices };
}

export function costSchema() {
  // Built on each check, so the message is in the language shown at that moment.
  const amount = z.string().check(z.refine((v) => parseAmount(v) !== undefined, t.cost.priceInvalid));
  return z.object({
    unit: z.string(),
    dailyBudget: amount,
    prices: z.array(
      z.object({
        provider: z.string(),
        providerName: z.string(),
        model: z.string(),
        modelName: z.string(),
        image: z.boolean(),
        value: amount,
      }),
    ),
  }) satisfies z.ZodMiniType<CostFormValues>;
}
