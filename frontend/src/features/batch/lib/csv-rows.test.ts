import { describe, expect, it } from "vitest";
import { csvRecordsToRows, type CsvRecord } from "./csv-rows";
import { INITIAL_DEFAULTS } from "./options";

const defaults = { duration: 15, aspectRatio: "16:9", style: "comic" };

describe("csvRecordsToRows", () => {
  it.each<[string, CsvRecord, Record<string, unknown>]>([
    ["all columns", { prompt: " 猫 ", duration: "10", aspectRatio: "9:16", imageUrl: "https://x/a.png", style: "anime" },
      { prompt: "猫", duration: 10, aspectRatio: "9:16", imageUrls: ["https://x/a.png"], style: "anime" }],
    ["only a prompt", { prompt: "p" }, { duration: 15, aspectRatio: "16:9", imageUrls: [], style: "comic" }],
    ["letters as duration", { prompt: "p", duration: "abc" }, { duration: 15 }],
    ["0 as duration", { prompt: "p", duration: "0" }, { duration: 15 }],
    ["12 as duration", { prompt: "p", duration: "12" }, { duration: 12 }],
    ["blank columns", { prompt: "p", duration: " ", aspectRatio: "", imageUrl: "  ", style: "" },
      { duration: 15, aspectRatio: "16:9", imageUrls: [], style: "comic" }],
    ["a ratio outside the list is kept", { prompt: "p", aspectRatio: "1:1" }, { aspectRatio: "1:1" }],
  ])("%s", (_, record, expected) => {
    const [row] = csvRecordsToRows([record], defaults, 7);
    expect(row).toMatchObject({ _status: "pending", provider: "sora2m", model: "sora-2", watermark: false, ...expected });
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

  it("gives no style when the default is none", () => {
    const [row] = csvRecordsToRows([{ prompt: "p" }], INITIAL_DEFAULTS, 1);
    expect(row!.style).toBeUndefined();
    expect(row!.aspectRatio).toBe("9:16");
    expect(row!.duration).toBe(10);
  });
});
