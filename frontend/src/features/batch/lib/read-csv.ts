import { t } from "@/i18n";
import type { CsvRecord } from "./csv-rows";

/** Data lines one import takes; a larger file is refused whole rather than freezing the page. */
export const MAX_CSV_ROWS = 5000;

export class CsvError extends Error {}

function decodeUtf8(bytes: Uint8Array): string {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw new CsvError(t.batch.csvNotUtf8);
  }
}

/** The bytes up to and including the `count`-th line break, or all of them when there are fewer. */
function firstLines(bytes: Uint8Array, count: number): Uint8Array {
  let end = -1;
  for (let i = 0; i < count; i++) {
    end = bytes.indexOf(0x0a, end + 1);
    if (end < 0) return bytes;
  }
  return bytes.subarray(0, end + 1);
}

/** Reads a CSV file with a header row into records; fails with a CsvError that says why. */
export async function readCsvFile(file: Blob): Promise<CsvRecord[]> {
  return parseCsvBytes(new Uint8Array(await file.arrayBuffer()));
}

export async function parseCsvBytes(bytes: Uint8Array): Promise<CsvRecord[]> {
  // The reader loads only when a file is imported.
  const { default: Papa } = await import("papaparse");
  const parse = (text: string) =>
    Papa.parse<CsvRecord>(text, {
      header: true,
      delimiter: ",",
      skipEmptyLines: "greedy",
      transformHeader: (h) => h.trim(),
      // One line beyond the limit is enough to know the file is too large.
      preview: MAX_CSV_ROWS + 1,
    });

  // A file with more lines than the limit is judged on its first lines alone, so a huge file is
  // refused without decoding and parsing all of it. Quoted line breaks can make a file with many
  // lines hold few rows; such a file is read whole below.
  const head = firstLines(bytes, MAX_CSV_ROWS + 2);
  if (head.length < bytes.length) {
    const result = parse(decodeUtf8(head));
    if (!result.meta.fields?.includes("prompt")) throw new CsvError(t.batch.csvNoPrompt);
    if (result.data.length > MAX_CSV_ROWS) throw new CsvError(t.batch.csvTooManyRows(MAX_CSV_ROWS));
  }

  const result = parse(decodeUtf8(bytes));
  const broken = result.errors.find((e) => e.type === "Quotes");
  if (broken) throw new CsvError(broken.message);
  if (!result.meta.fields?.includes("prompt")) throw new CsvError(t.batch.csvNoPrompt);
  if (result.data.length > MAX_CSV_ROWS) throw new CsvError(t.batch.csvTooManyRows(MAX_CSV_ROWS));
  return result.data;
}
