import { describe, expect, it } from "vitest";
import { assignImages, sortByName } from "./bulk-images";
import { INITIAL_DEFAULTS } from "./options";
import { newRow, type BatchRow } from "./row";

const image = (name: string) => new File(["x"], name, { type: "image/png" });
const row = (id: string, extra: Partial<BatchRow> = {}) => newRow(id, id, INITIAL_DEFAULTS, extra);
const preview = (f: File) => `blob:${f.name}`;

describe("bulk images", () => {
  it("sorts by file name in locale order, not by character codes", () => {
    const names = sortByName(["b.png", "B2.png", "a.png", "猫.png"].map(image)).map((f) => f.name);
    expect(names.slice(0, 3)).toEqual(["a.png", "b.png", "B2.png"]);
  });

  it("gives files to imageless rows in table order and counts the leftovers", () => {
    const rows = [
      row("r1"),
      row("r2", { imageUrls: ["https://x/keep.png"] }),
      row("r3", { _status: "error", _error: "boom" }),
      row("r4", { _localImage: image("old.png"), _localImagePreview: "blob:old" }),
      row("r5", { _status: "success" }),
    ];
    const files = ["1.png", "2.png", "3.png", "4.png", "5.png"].map(image);
    const { rows: out, attached, left } = assignImages(rows, files, preview);
    expect([attached, left]).toEqual([3, 2]);
    expect(out.map((r) => r._localImagePreview)).toEqual([
      "blob:1.png",
      undefined,
      "blob:2.png",
      "blob:old",
      "blob:3.png",
    ]);
    expect(out[1]).toBe(rows[1]);
    expect(out[2]).toMatchObject({ _status: "pending", _error: undefined, imageUrls: [] });
    expect(out[4]!._status).toBe("pending");
  });

  it("attaches nothing when every row has an image", () => {
    const rows = [row("r1", { imageUrls: ["u"] })];
    expect(assignImages(rows, [image("a.png")], preview)).toMatchObject({ attached: 0, left: 1 });
  });
});
