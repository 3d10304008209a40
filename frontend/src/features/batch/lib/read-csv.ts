import { t } from "@/i18n";
import type { CsvRecord } from "./csv-rows";

/** Data lines one import takes; a larger file is refused whole rather than freezing the page. */
export const MAX_CSV_ROWS = 5000;

export class CsvError extends Error {}

function decodeUtf8(bytes: BufferSource): string {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw new CsvError(t.batch.csvNotUtf8);
  }
}

/** Reads a CSV file with a header row into records; fails with a CsvError that says why. */
export async function readCsvFile(file: Blob): Promise<CsvRecord[]> {
  return parseCsvBytes(await file.arrayBuffer());
}

export async function parseCsvBytes(bytes: BufferSource): Promise<CsvRecord[]> {
  const textContent = decodeUtf8(bytes);
  // The reader loads only when a file is imported.
  const { default: Papa } = await import("papaparse");
  const result = Papa.parse<CsvRecord>(textContent, {
    header: true,
    delimiter: ",",
    skipEmptyLines: "greedy",
    transformHeader: (h) => h.trim(),
    // One line beyond the limit is enough to know the file is too large.
    preview: MAX_CSV_ROWS + 1,
  });
  const broken = result.errors.find((e) => e.type === "Quotes");
  if (broken) throw new CsvError(broken.message);
  if (!result.meta.fields?.includes("prompt")) throw new CsvError(t.batch.csvNoPrompt);
  if (result.data.length > MAX_CSV_ROWS) throw new CsvError(t.batch.csvTooManyRows(MAX_CSV_ROWS));
  return result.data;
}
