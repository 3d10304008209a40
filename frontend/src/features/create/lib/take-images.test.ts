import { describe, expect, it } from "vitest";
import { takeImages } from "./take-images";

const png = (name: string, size = 100) => new File([new Uint8Array(size)], name, { type: "image/png" });

describe("taking offered images", () => {
  it("takes only as many as still fit, in the order offered", () => {
    const files = ["a", "b", "c", "d"].map((n) => png(`${n}.png`));
    const result = takeImages(files, 3, 5);
    expect(result.kind === "ok" && result.files.map((f) => f.name)).toEqual(["a.png", "b.png"]);
    expect(result.kind === "ok" && result.left).toBe(2);
  });

  it("refuses when the list is full", () => {
    expect(takeImages([png("a.png")], 1, 1)).toEqual({ kind: "full" });
  });

  it.each([
    [
      "a file of another type",
      new File(["x"], "a.txt", { type: "text/plain" }),
      "不支持的图片格式，请使用 JPG、PNG、GIF 或 WebP",
    ],
    ["a file over 10 MiB", png("big.png", 10 * 1024 * 1024 + 1), "文件过大，最大支持 10MB"],
  ])("refuses the whole lot for %s among the taken ones", (_case, bad, message) => {
    expect(takeImages([png("ok.png"), bad], 0, 5)).toEqual({ kind: "invalid", message });
  });

  it("does not look at files beyond the limit", () => {
    const bad = new File(["x"], "a.txt", { type: "text/plain" });
    expect(takeImages([png("ok.png"), bad], 0, 1).kind).toBe("ok");
  });
});
