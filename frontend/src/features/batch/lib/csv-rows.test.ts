import { describe, expect, it } from "vitest";
import { csvRecordsToRows, type CsvRecord } from "./csv-rows";
import { BUILTIN_PROVIDERS } from "@/lib/providers";
import { batchChannels } from "./channel-rules";
import { INITIAL_DEFAULTS } from "./options";

const defaults = { ...INITIAL_DEFAULTS, duration: 15, aspectRatio: "16:9", style: "comic" };

describe("csvRecordsToRows", () => {
  it.each<[string, CsvRecord, Record<string, unknown>]>([
    [
      "all columns",
      { prompt: " 猫 ", duration: "10", aspectRatio: "9:16", imageUrl: "https://x/a.png", style: "anime" },
      { prompt: "猫", duration: 10, aspectRatio: "9:16", imageUrls: ["https://x/a.png"], style: "anime" },
    ],
    ["only a prompt", { prompt: "p" }, { duration: 15, aspectRatio: "16:9", imageUrls: [], style: "comic" }],
    ["letters as duration", { prompt: "p", duration: "abc" }, { duration: 15 }],
    ["0 as duration", { prompt: "p", duration: "0" }, { duration: 15 }],
    ["12 as duration", { prompt: "p", duration: "12" }, { duration: 12 }],
    [
      "blank columns",
      { prompt: "p", duration: " ", aspectRatio: "", imageUrl: "  ", style: "" },
      { duration: 15, aspectRatio: "16:9", imageUrls: [], style: "comic" },
    ],
    ["a ratio outside the list is kept", { prompt: "p", aspectRatio: "1:1" }, { aspectRatio: "1:1" }],
  ])("%s", (_, record, expected) => {
    const [row] = csvRecordsToRows([record], defaults, 7);
    expect(row).toMatchObject({
      _status: "pending",
      provider: "sora2m",
      model: "sora-2",
      watermark: false,
      ...expected,
    });
  });

  it("drops blank prompts and numbers the kept rows from 0", () => {
    const rows = csvRecordsToRows(
      [{ prompt: "a" }, { prompt: "   " }, { duration: "10" }, { prompt: "b" }, { prompt: "c" }, { prompt: "d" }],
      INITIAL_DEFAULTS,
      1234,
    );
    expect(rows.map((r) => [r._id, r.prompt])).toEqual([
      ["csv-1234-0", "a"],
      ["csv-1234-1", "b"],
      ["csv-1234-2", "c"],
      ["csv-1234-3", "d"],
    ]);
  });

  it("takes the channel and model a row names, with that channel's defaults for what it leaves empty", () => {
    const channels = batchChannels(undefined);
    expect(channels.map((c) => c.name)).toEqual(BUILTIN_PROVIDERS.filter((p) => !p.sizes).map((p) => p.name));
    const [veo, z, same] = csvRecordsToRows(
      [
        { prompt: "a", provider: "veo3m" },
        { prompt: "b", provider: "sora2z", model: "sora-2-pro-all", duration: "20" },
        { prompt: "c", model: "sora-2-pro" },
      ],
      defaults,
      1,
      channels,
    );
    expect(veo).toMatchObject({
      provider: "veo3m",
      model: "veo3.1-fast",
      duration: 8,
      aspectRatio: "16:9",
      style: undefined,
    });
    expect(z).toMatchObject({ provider: "sora2z", model: "sora-2-pro-all", duration: 20 });
    expect(same).toMatchObject({ provider: "sora2m", model: "sora-2-pro", duration: 15, style: "comic" });
  });

  it("gives no style when the default is none", () => {
    const [row] = csvRecordsToRows([{ prompt: "p" }], INITIAL_DEFAULTS, 1);
    expect(row!.style).toBeUndefined();
    expect(row!.aspectRatio).toBe("9:16");
    expect(row!.duration).toBe(10);
  });
});
