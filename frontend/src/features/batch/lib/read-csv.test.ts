import { describe, expect, it } from "vitest";
import { MAX_CSV_ROWS, parseCsvBytes } from "./read-csv";

const file = (content: string | number[]): Uint8Array<ArrayBuffer> =>
  typeof content === "string" ? new TextEncoder().encode(content) : new Uint8Array(content);

describe("readCsvFile", () => {
  it("reads the header row, quoted fields and a byte-order mark, and skips empty lines", async () => {
    const text = '\uFEFFprompt,duration,style\n"猫, 在""阳光""下",10,comic\n\n  \n"两行\n提示词",,\n';
    expect(await parseCsvBytes(file(text))).toEqual([
      { prompt: '猫, 在"阳光"下', duration: "10", style: "comic" },
      { prompt: "两行\n提示词", duration: "", style: "" },
    ]);
  });

  it("reads a file with the prompt column alone", async () => {
    expect(await parseCsvBytes(file("prompt\na\nb\n"))).toEqual([{ prompt: "a" }, { prompt: "b" }]);
  });

  it.each([
    ["text that is not UTF-8", file([0x70, 0x72, 0x6f, 0x6d, 0x70, 0x74, 0x0a, 0xc3, 0x28]), "UTF-8"],
    ["no prompt column", file("title,duration\na,10\n"), "prompt"],
    ["an unclosed quote", file('prompt\n"never closed\n'), "Quoted"],
    [`more than ${MAX_CSV_ROWS} rows`, file("prompt\n" + "p\n".repeat(MAX_CSV_ROWS + 1)), String(MAX_CSV_ROWS)],
    // Refused on its first lines: the broken bytes far below them are never decoded.
    [
      "ten times the rows, broken at the end",
      file([...file("prompt\n" + "p\n".repeat(MAX_CSV_ROWS * 10)), 0xc3, 0x28]),
      String(MAX_CSV_ROWS),
    ],
  ])("refuses %s with a message that says why", async (_, input, fragment) => {
    await expect(parseCsvBytes(input)).rejects.toThrow(fragment);
  });

  it.each([
    ["one line each", "p\n"],
    ["three lines each, quoted", '"p\nq\nr"\n'],
  ])(`takes exactly ${MAX_CSV_ROWS} rows of %s`, async (_, row) => {
    expect(await parseCsvBytes(file("prompt\n" + row.repeat(MAX_CSV_ROWS)))).toHaveLength(MAX_CSV_ROWS);
  });
});
