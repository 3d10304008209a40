// @vitest-environment node
import { describe, expect, it } from "vitest";
import { mp4Texts, parametersOf, pngTexts, readFileParameters } from "./read-parameters";

const enc = new TextEncoder();
const be32 = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const cat = (...parts: (number[] | Uint8Array)[]) => new Uint8Array(parts.flatMap((p) => [...p]));
const box = (type: string | number[], ...body: Uint8Array[]) => {
  const payload = cat(...body);
  return cat(be32(8 + payload.length), typeof type === "string" ? [...enc.encode(type)] : type, payload);
};

const record = JSON.stringify({
  prompt: "雨夜的霓虹街道",
  provider: "sora2m",
  model: "sora-2",
  duration: 10,
  aspectRatio: "16:9",
  taskId: "t1",
});
const wanted = { prompt: "雨夜的霓虹街道", provider: "sora2m", model: "sora-2", duration: 10, aspectRatio: "16:9" };

function png(chunks: Uint8Array[]) {
  const chunk = (type: string, data: Uint8Array) => cat(be32(data.length), [...enc.encode(type)], data, [0, 0, 0, 0]);
  return cat(
    [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a],
    chunk("IHDR", new Uint8Array(13)),
    ...chunks.map((c) => chunk(c === chunks[0] ? "iTXt" : "tEXt", c)),
    chunk("IEND", new Uint8Array()),
  );
}

function mp4(comment: string, moovFirst = false) {
  const item = (name: number[], text: string) => box(name, box("data", cat(be32(1), be32(0), enc.encode(text))));
  const ilst = box("ilst", item([0x64, 0x65, 0x73, 0x63], "a prompt"), item([0xa9, 0x63, 0x6d, 0x74], comment));
  const moov = box("moov", box("mvhd", new Uint8Array(100)), box("udta", box("meta", cat(be32(0)), ilst)));
  const ftyp = box("ftyp", enc.encode("isom0000"));
  const mdat = box("mdat", new Uint8Array(5000).fill(0xa9));
  return moovFirst ? cat(ftyp, moov, mdat) : cat(ftyp, mdat, moov);
}

const reader = (bytes: Uint8Array) => async (s: number, e: number) => bytes.subarray(s, e);

describe("parametersOf", () => {
  it("takes the form's fields from a record and ignores the rest", () => {
    expect(parametersOf(record)).toEqual({ ...wanted, style: undefined });
  });
  it.each([["not json"], ["[]"], ["null"], [JSON.stringify({ provider: "sora2m" })], [JSON.stringify({ prompt: "" })]])(
    "finds nothing in %s",
    (text) => expect(parametersOf(text)).toBeUndefined(),
  );
});

describe("file metadata", () => {
  it("reads the iTXt comment of a PNG in UTF-8", () => {
    const itxt = cat(enc.encode("Comment"), [0, 0, 0], [0], [0], enc.encode(record));
    expect(parametersOf(pngTexts(png([itxt])).get("Comment") ?? "")).toMatchObject(wanted);
  });

  it.each([
    ["after the media data", false],
    ["before it", true],
  ])("reads the MP4 comment with the moov box %s", async (_, first) => {
    const bytes = mp4(record, first);
    const texts = await mp4Texts(bytes.length, reader(bytes));
    expect(texts.description).toBe("a prompt");
    expect(parametersOf(texts.comment ?? "")).toMatchObject(wanted);
  });

  it("finds nothing in a file that is no MP4 or whose boxes are broken", async () => {
    expect(await mp4Texts(100, reader(new Uint8Array(100)))).toEqual({});
    const broken = cat(box("ftyp", enc.encode("isom")), be32(3), enc.encode("moov"));
    expect(await mp4Texts(broken.length, reader(broken))).toEqual({});
  });

  it.each([
    ["a sidecar", new File([record], "v.mp4.json"), wanted],
    ["an MP4", new File([mp4(record) as BlobPart], "v.mp4"), wanted],
    ["an MP4 without the record", new File([mp4("plain words") as BlobPart], "v.mp4"), undefined],
    ["a text file", new File(["hello"], "notes.txt"), undefined],
  ])("reads %s dropped on the page", async (_, file, expected) => {
    const found = await readFileParameters(file);
    if (expected) expect(found).toMatchObject(expected);
    else expect(found).toBeUndefined();
  });
});
