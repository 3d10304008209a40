import { describe, expect, it } from "vitest";
import {
  BUILTIN_PROVIDERS,
  defaultDuration,
  defaultModel,
  defaultProvider,
  defaultRatio,
  findProvider,
  imageLimit,
  optionsFromCatalogue,
  providerOptions,
} from "@/lib/providers";
import { chosenImageSize, EMPTY_FORM, withProvider } from "./form";

const catalogue = {
  veo3m: {
    enabled: true,
    displayName: "Veo",
    models: [{ name: "veo-a", displayName: "Veo A" }],
    fixedDuration: 8,
    aspectRatios: ["16:9"],
    features: { supportsActorVideo: true },
    maxImages: 1,
  },
  off: { enabled: false, displayName: "Off" },
  custom: { enabled: true, displayName: "Custom", models: [], durationRange: { min: 3, max: 9, default: 4 } },
  geminiimg: { enabled: true, type: "image", models: [], sizes: ["1K"] },
};

describe("options from the server catalogue", () => {
  const options = optionsFromCatalogue(catalogue);

  it("keeps the answer's key order and leaves disabled entries out", () => {
    expect(options.map((o) => o.name)).toEqual(["veo3m", "custom", "geminiimg"]);
  });

  it("maps models and features, offers watermark, thumbnail and private always, keeps absent members absent", () => {
    expect(options[0]).toMatchObject({
      models: [{ value: "veo-a", label: "Veo A" }],
      durations: [],
      fixedDuration: 8,
      supportsStyle: false,
      supportsStoryboard: false,
      supportsActorVideo: true,
      supportsWatermark: true,
      supportsThumbnail: true,
      supportsPrivate: true,
      maxImages: 1,
    });
    expect(options[1]!.maxImages).toBeUndefined();
    expect(options[1]!.fixedDuration).toBeUndefined();
    expect(options[1]!.durationRange).toEqual({ min: 3, max: 9, default: 4 });
  });

  it("offers an image provider none of the video switches", () => {
    expect(options[2]).toMatchObject({
      isImage: true,
      supportsWatermark: false,
      supportsThumbnail: false,
      supportsPrivate: false,
    });
    expect(options[0]!.isImage).toBe(false);
  });

  it("falls back to the built-in list only when no catalogue is loaded", () => {
    expect(providerOptions(undefined)).toBe(BUILTIN_PROVIDERS);
    expect(providerOptions({}).length).toBe(0);
  });

  it("looks a provider up in the catalogue, then in the built-in list", () => {
    expect(findProvider(options, "veo3m")?.displayName).toBe("Veo");
    expect(findProvider(options, "sora2z")?.displayName).toBe("Sora 2.0 (Z渠道)");
    expect(findProvider(options, "nope")).toBeUndefined();
  });
});

describe("default lookups", () => {
  const none = { provider: "", model: "", aspectRatio: "" };

  it.each([
    ["the defaults' provider", BUILTIN_PROVIDERS, { ...none, provider: "veo3m" }, "veo3m"],
    ["the first listed provider", optionsFromCatalogue(catalogue), none, "veo3m"],
    ["the built-in first", BUILTIN_PROVIDERS, none, "sora2m"],
    ["sora2m with nothing listed", [], none, "sora2m"],
  ])("provider: %s", (_case, options, defaults, expected) => {
    expect(defaultProvider(options, defaults)).toBe(expected);
  });

  it.each([
    ["the defaults' model for the defaults' provider", "sora2z", "sora-2-pro-all"],
    ["the first model for another provider", "veo3m", "veo3.1-fast"],
    ["sora-2 for an unknown provider", "nope", "sora-2"],
  ])("model: %s", (_case, provider, expected) => {
    const defaults = { provider: "sora2z", model: "sora-2-pro-all", aspectRatio: "" };
    expect(defaultModel(BUILTIN_PROVIDERS, defaults, provider)).toBe(expected);
  });

  it("ratio: the defaults' ratio, else 9:16", () => {
    expect(defaultRatio({ ...none, aspectRatio: "16:9" })).toBe("16:9");
    expect(defaultRatio(none)).toBe("9:16");
  });

  it.each([
    ["veo3m", 8],
    ["sora2z", 10],
    ["sora2m", 10],
    ["geminiimg", 10],
    ["nope", 10],
  ])("duration of %s is %d", (name, expected) => {
    expect(defaultDuration(findProvider(BUILTIN_PROVIDERS, name))).toBe(expected);
  });
});

describe("image limit", () => {
  it.each([
    [5, 5],
    [1, 1],
    [0, 5],
    [undefined, 5],
  ])("maxImages %s takes %d", (maxImages, expected) => {
    expect(imageLimit({ ...BUILTIN_PROVIDERS[0]!, maxImages })).toBe(expected);
  });
});

describe("changing the provider", () => {
  const gemini = findProvider(BUILTIN_PROVIDERS, "geminiimg")!;
  const sora = findProvider(BUILTIN_PROVIDERS, "sora2m")!;

  it.each([
    ["an image's 1:1 onto a video channel", { aspectRatio: "1:1" }, sora, "16:9"],
    ["a video's 9:16 onto an image provider", { aspectRatio: "9:16" }, gemini, "9:16"],
    ["a ratio the image provider lacks", { aspectRatio: "21:9" }, gemini, "1:1"],
  ])("moves %s to a ratio it takes", (_case, values, entry, ratio) => {
    const form = withProvider({ ...EMPTY_FORM, ...values, imageSize: "4K" }, entry);
    expect(form.aspectRatio).toBe(ratio);
    expect(form.imageSize).toBe("");
  });

  it("an image provider offers the size chosen, else its first", () => {
    expect(chosenImageSize({ ...EMPTY_FORM, imageSize: "2K" }, gemini)).toBe("2K");
    expect(chosenImageSize({ ...EMPTY_FORM, imageSize: "8K" }, gemini)).toBe("1K");
  });
});
