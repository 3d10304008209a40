/** The generation parameters a downloaded file or its sidecar carries. */
export interface FileParameters {
  prompt: string;
  provider?: string;
  model?: string;
  duration?: number;
  aspectRatio?: string;
  style?: string;
}

const str = (v: unknown) => (typeof v === "string" && v !== "" ? v : undefined);

/** The parameters of a record the program wrote, or undefined when it holds no prompt. */
export function parametersOf(text: string): FileParameters | undefined {
  let record: unknown;
  try {
    record = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (typeof record !== "object" || record === null) return undefined;
  const r = record as Record<string, unknown>;
  const prompt = str(r.prompt);
  if (!prompt) return undefined;
  const duration =
    typeof r.duration === "number" && Number.isInteger(r.duration) && r.duration > 0 ? r.duration : undefined;
  return {
    prompt,
    provider: str(r.provider),
    model: str(r.model),
    duration,
    aspectRatio: str(r.aspectRatio),
    style: str(r.style),
  };
}

/** The parameters as the create page's query, as "生成同款" would send them. */
export function parametersQuery(p: FileParameters): URLSearchParams {
  const q = new URLSearchParams({ prompt: p.prompt });
  if (p.provider) q.set("provider", p.provider);
  if (p.model) q.set("model", p.model);
  if (p.duration) q.set("duration", String(p.duration));
  if (p.aspectRatio) q.set("aspectRatio", p.aspectRatio);
  if (p.style) q.set("style", p.style);
  return q;
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const utf8 = new TextDecoder("utf-8", { fatal: false });
const latin1 = new TextDecoder("latin1");
const be32 = (b: Uint8Array, at: number) =>
  ((b[at] ?? 0) * 0x1000000 + (((b[at + 1] ?? 0) << 16) | ((b[at + 2] ?? 0) << 8) | (b[at + 3] ?? 0))) >>> 0;

/** The texts of a PNG's uncompressed tEXt and iTXt chunks, by keyword. */
export function pngTexts(bytes: Uint8Array): Map<string, string> {
  const out = new Map<string, string>();
  if (!PNG_SIGNATURE.every((b, i) => bytes[i] === b)) return out;
  let at = 8;
  while (at + 12 <= bytes.length) {
    const length = be32(bytes, at);
    const type = latin1.decode(bytes.subarray(at + 4, at + 8));
    const data = bytes.subarray(at + 8, Math.min(bytes.length, at + 8 + length));
    const nul = data.indexOf(0);
    if (nul > 0 && type === "tEXt") {
      out.set(latin1.decode(data.subarray(0, nul)), latin1.decode(data.subarray(nul + 1)));
    } else if (nul > 0 && type === "iTXt" && data[nul + 1] === 0) {
      // keyword NUL, compression flag (0: none) and method, language NUL, translated keyword NUL, text
      const lang = data.indexOf(0, nul + 3);
      const translated = lang < 0 ? -1 : data.indexOf(0, lang + 1);
      if (translated >= 0) out.set(latin1.decode(data.subarray(0, nul)), utf8.decode(data.subarray(translated + 1)));
    }
    if (type === "IEND") break;
    at += 12 + length;
  }
  return out;
}

/** Reads bytes [start, end) of a file. */
export type ReadRange = (start: number, end: number) => Promise<Uint8Array>;

const COMMENT = [0xa9, 0x63, 0x6d, 0x74]; // "©cmt"
const DESCRIPTION = [0x64, 0x65, 0x73, 0x63]; // "desc"

/** The text of an iTunes-style item `name` inside a moov box's bytes. */
function mp4Item(moov: Uint8Array, name: number[]): string | undefined {
  for (let i = 4; i + 16 <= moov.length; i++) {
    if (!name.every((b, k) => moov[i + k] === b)) continue;
    const size = be32(moov, i - 4);
    // The item holds a data box: size, "data", type flags, locale, then the text.
    if (latin1.decode(moov.subarray(i + 8, i + 12)) !== "data") continue;
    const dataSize = be32(moov, i + 4);
    if (dataSize < 16 || dataSize > size - 8) continue;
    return utf8.decode(moov.subarray(i + 20, i + 4 + dataSize));
  }
  return undefined;
}

/** The comment and description of an MP4 file, read box by box so a large video is not read whole. */
export async function mp4Texts(size: number, read: ReadRange): Promise<{ comment?: string; description?: string }> {
  let at = 0;
  while (at + 8 <= size) {
    const head = await read(at, Math.min(size, at + 16));
    let boxSize = be32(head, 0);
    const type = latin1.decode(head.subarray(4, 8));
    let header = 8;
    if (boxSize === 1) {
      boxSize = be32(head, 8) * 2 ** 32 + be32(head, 12);
      header = 16;
    } else if (boxSize === 0) boxSize = size - at;
    if (boxSize < header) return {};
    if (at === 0 && type !== "ftyp") return {};
    if (type === "moov") {
      if (boxSize > 256 * 1024 * 1024) return {};
      const moov = await read(at + header, at + boxSize);
      return { comment: mp4Item(moov, COMMENT), description: mp4Item(moov, DESCRIPTION) };
    }
    at += boxSize;
  }
  return {};
}

const blobReader =
  (file: Blob): ReadRange =>
  async (start, end) =>
    new Uint8Array(await file.slice(start, end).arrayBuffer());

/** The parameters in a dropped sidecar, MP4 or PNG file, or undefined when it carries none. */
export async function readFileParameters(file: File): Promise<FileParameters | undefined> {
  const head = new Uint8Array(await file.slice(0, 12).arrayBuffer());
  if (PNG_SIGNATURE.every((b, i) => head[i] === b)) {
    const texts = pngTexts(new Uint8Array(await file.arrayBuffer()));
    return parametersOf(texts.get("Comment") ?? "");
  }
  if (latin1.decode(head.subarray(4, 8)) === "ftyp") {
    const { comment } = await mp4Texts(file.size, blobReader(file));
    return comment ? parametersOf(comment) : undefined;
  }
  // A sidecar is small JSON; anything large is no sidecar.
  if (file.size > 1024 * 1024) return undefined;
  return parametersOf(await file.text());
}
