import { describe, expect, it, vi } from "vitest";
import { buildRequest, resolveRemoteUrls } from "./build-request";
import { EMPTY_FORM } from "./form";
import { BUILTIN_PROVIDERS, findProvider, optionsFromCatalogue } from "@/lib/providers";

const form = {
  ...EMPTY_FORM,
  prompt: "p",
  duration: 15,
  style: "comic",
  watermark: true,
  thumbnail: true,
  private: true,
  storyboard: true,
  actorVideoUrl: "https://a/v.mp4",
  actorVideoTimestamp: "5.0",
};
const images = [{ localUrl: "/images/a.png", remoteUrl: "" }];
const base = { prompt: "p", aspectRatio: "9:16", imageUrls: ["https://h/a.png"], localImageUrls: ["/images/a.png"] };

describe("the create-task request", () => {
  it.each([
    ["sora2m", { duration: 15, style: "comic", watermark: true, thumbnail: true, private: true, storyboard: true }],
    ["sora2z", { duration: 15, watermark: true, private: true }],
    ["veo3m", { duration: 8, actorVideoUrl: "https://a/v.mp4", actorVideoTimestamp: "5.0" }],
    // A still image: no length, the provider's first size.
    ["geminiimg", { imageSize: "1K" }],
  ])("for built-in %s carries only what the entry offers", (name, expected) => {
    const entry = findProvider(BUILTIN_PROVIDERS, name)!;
    const req = buildRequest({ ...form, provider: name, model: "m" }, images, ["https://h/a.png"], entry);
    expect(req).toEqual({ provider: name, model: "m", ...base, ...expected });
  });

  it("from the server catalogue always carries watermark, thumbnail and private", () => {
    const [entry] = optionsFromCatalogue({ x: { enabled: true, models: [] } });
    const req = buildRequest({ ...form, provider: "x" }, [], [], entry);
    expect(req).toMatchObject({ watermark: true, thumbnail: true, private: true });
    expect(req).not.toHaveProperty("style");
    expect(req).not.toHaveProperty("storyboard");
  });

  it("an image provider from the server catalogue gets the chosen size and none of the video switches", () => {
    const [entry] = optionsFromCatalogue({
      geminiimg: { enabled: true, type: "image", models: [], aspectRatios: ["1:1", "4:3"], sizes: ["1K", "2K", "4K"] },
    });
    const req = buildRequest({ ...form, provider: "geminiimg", aspectRatio: "4:3", imageSize: "4K" }, [], [], entry);
    expect(req).toEqual({
      provider: "geminiimg",
      model: form.model,
      prompt: "p",
      aspectRatio: "4:3",
      imageSize: "4K",
      imageUrls: [],
      localImageUrls: [],
    });
  });

  it.each([[""], ["none"]])("leaves out the style %j", (style) => {
    const req = buildRequest({ ...form, style }, [], [], BUILTIN_PROVIDERS[0]);
    expect(req).not.toHaveProperty("style");
  });

  it("leaves out both actor members when the address is empty", () => {
    const req = buildRequest({ ...form, actorVideoUrl: "" }, [], [], findProvider(BUILTIN_PROVIDERS, "veo3m"));
    expect(req).not.toHaveProperty("actorVideoTimestamp");
  });
});

describe("image host addresses", () => {
  it("uses known copies and has the others re-hosted, in order", async () => {
    const rehost = vi.fn(async (url: string) => `https://h/${url.split("/").pop()}`);
    const result = await resolveRemoteUrls(
      [
        { localUrl: "/images/a.png", remoteUrl: "https://h/known.png" },
        { localUrl: "/images/b.png", remoteUrl: "" },
      ],
      rehost,
    );
    expect(result).toEqual({ ok: true, urls: ["https://h/known.png", "https://h/b.png"] });
    expect(rehost).toHaveBeenCalledTimes(1);
  });

  it("stops at the first image that cannot be hosted", async () => {
    const rehost = vi.fn(async () => {
      throw new Error("图床未启用");
    });
    const first = { localUrl: "/images/a.png", remoteUrl: "" };
    const result = await resolveRemoteUrls([first, { localUrl: "/images/b.png", remoteUrl: "" }], rehost);
    expect(result).toEqual({ ok: false, image: first, error: "图床未启用" });
    expect(rehost).toHaveBeenCalledTimes(1);
  });
});
