import { styleOf, type BatchDefaults } from "./options";
import { newRow, type BatchRow } from "./row";

/** One data line of the CSV, by column name; columns the file lacks are absent. */
export type CsvRecord = Partial<Record<string, string>>;

const text = (value: string | undefined) => (value ?? "").trim();

/** Rows from the CSV's records: blank prompts dropped, empty columns taken from the defaults. */
export function csvRecordsToRows(records: readonly CsvRecord[], defaults: BatchDefaults, stamp: number): BatchRow[] {
  const rows: BatchRow[] = [];
  for (const record of records) {
    const prompt = text(record.prompt);
    if (!prompt) continue;
    const duration = Number.parseInt(text(record.duration), 10);
    const aspectRatio = text(record.aspectRatio);
    const imageUrl = text(record.imageUrl);
    const style = text(record.style);
    rows.push(
      newRow(`csv-${stamp}-${rows.length}`, prompt, defaults, {
        duration: Number.isNaN(duration) || duration === 0 ? defaults.duration : duration,
        aspectRatio: aspectRatio || defaults.aspectRatio,
        imageUrls: imageUrl ? [imageUrl] : [],
        style: style || styleOf(defaults.style),
      }),
    );
  }
  return rows;
}
