import { describe, expect, it } from "vitest";
import type { ProviderConfig } from "@/lib/types";
import { buildCostUpdate, parseAmount, priceRows, toCostFormValues } from "./cost-form";

const catalogue: Record<string, ProviderConfig> = {
  veo3m: { displayName: "Veo 3.1", type: "video", models: [{ name: "veo3.1-fast", displayName: "Veo 快速" }] },
  geminiimg: { type: "image", enabled: false, models: [{ name: "gemini-3" }, { displayName: "nameless" }] },
  // A hand-edited file may hold anything.
  broken: "not an entry" as unknown as ProviderConfig,
};

describe("parseAmount", () => {
  it.each([
    ["", null],
    ["   ", null],
    ["0", 0],
    ["2.5", 2.5],
    [" 12 ", 12],
    [".5", 0.5],
    ["3.", 3],
  ])("takes %j as %j", (text, value) => expect(parseAmount(text)).toBe(value));

  it.each(["-1", "-0.5", "abc", "1,5", "0x10", "1e3", "Infinity", "NaN", "1.2.3", "+2"])("refuses %j", (text) =>
    expect(parseAmount(text)).toBeUndefined(),
  );
});

describe("priceRows", () => {
  it("lists every model of every provider, disabled ones too, by provider name, with its price", () => {
    const rows = priceRows(catalogue, { veo3m: { "veo3.1-fast": 0.4 } });
    expect(rows).toEqual([
      {
        provider: "geminiimg",
        providerName: "geminiimg",
        model: "gemini-3",
        modelName: "gemini-3",
        image: true,
        value: "",
      },
      {
        provider: "veo3m",
        providerName: "Veo 3.1",
        model: "veo3.1-fast",
        modelName: "Veo 快速",
        image: false,
        value: "0.4",
      },
    ]);
  });
});

describe("buildCostUpdate", () => {
  it("sends the typed prices, drops cleared ones and keeps those of models no longer listed", () => {
    const stored = { veo3m: { "veo3.1-fast": 0.4 }, gone: { old: 9 } };
    const values = toCostFormValues({ unit: "元", dailyBudget: 50, prices: stored }, catalogue);
    values.prices[0]!.value = " 0.2 ";
    values.prices[1]!.value = "";
    values.unit = " credits ";
    values.dailyBudget = "";
    expect(buildCostUpdate(stored, values)).toEqual({
      unit: "credits",
      dailyBudget: null,
      prices: { geminiimg: { "gemini-3": 0.2 }, gone: { old: 9 } },
    });
    // The stored prices themselves are left as they were.
    expect(stored.veo3m).toEqual({ "veo3.1-fast": 0.4 });
  });

  it("reads a budget back as the text of its number, and none as empty", () => {
    expect(toCostFormValues({ unit: "", dailyBudget: 12.5, prices: {} }, {}).dailyBudget).toBe("12.5");
    expect(toCostFormValues({ unit: "", dailyBudget: null, prices: {} }, {}).dailyBudget).toBe("");
  });
});
