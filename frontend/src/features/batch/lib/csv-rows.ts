import type { ProviderOption } from "@/lib/providers";
import { switchDefaults } from "./channel-rules";
import { styleOf, type BatchDefaults } from "./options";
import { newRow, type BatchRow } from "./row";

/** One data line of the CSV, by column name; columns the file lacks are absent. */
export type CsvRecord = Partial<Record<string, string>>;

const text = (value: string | undefined) => (value ?? "").trim();

/**
 * Rows from the CSV's records: blank prompts dropped, empty columns taken from the defaults. A
 * row naming another channel takes that channel's defaults for what it leaves empty.
 */
export function csvRecordsToRows(
  records: readonly CsvRecord[],
  defaults: BatchDefaults,
  stamp: number,
  channels: readonly ProviderOption[] = [],
): BatchRow[] {
  const rows: BatchRow[] = [];
  for (const record of records) {
    const prompt = text(record.prompt);
    if (!prompt) continue;
    const provider = text(record.provider);
    const base = provider && provider !== defaults.provider ? switchDefaults(defaults, provider, channels) : defaults;
    const model = text(record.model);
    const duration = Number.parseInt(text(record.duration), 10);
    const aspectRatio = text(record.aspectRatio);
    const imageUrl = text(record.imageUrl);
    const style = text(record.style);
    rows.push(
      newRow(`csv-${stamp}-${rows.length}`, prompt, base, {
        model: model || base.model,
        duration: Number.isNaN(duration) || duration === 0 ? base.duration : duration,
        aspectRatio: aspectRatio || base.aspectRatio,
        imageUrls: imageUrl ? [imageUrl] : [],
        style: style || styleOf(base.style),
      }),
    );
  }
  return rows;
}
