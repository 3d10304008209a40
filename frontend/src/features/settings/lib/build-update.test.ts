import { describe, expect, it } from "vitest";
import type { Settings } from "@/lib/types";
import { buildSettingsUpdate, needsRestart } from "./build-update";
import { toFormValues, type SettingsFormValues } from "./form-values";

const sora2m = {
  enabled: true,
  displayName: "Sora 2.0 (M渠道)",
  type: "video",
  models: [{ name: "sora-2", displayName: "Sora 2.0 标准" }],
  durations: [10, 15],
  aspectRatios: ["16:9", "9:16"],
  features: { supportsStyle: true, supportsImage: true, supportsStoryboard: true, supportsActorVideo: false },
  maxImages: 5,
};
const veo3m = { enabled: false, displayName: "Veo 3.1 (M渠道)", type: "video", fixedDuration: 8 };

const stored: Settings = {
  mKey: "sk-m****9876",
  zKey: "****",
  llmBaseUrl: "https://llm.example/v1",
  llmApiKey: "",
  videoDir: "/srv/reelvane/data/videos",
  thumbDir: "/srv/reelvane/data/thumbnails",
  imageDir: "/srv/reelvane/data/images",
  serverPort: 8080,
  pollIntervalSec: 30,
  providers: { veo3m, sora2m },
  header: { linkUrl: "https://example.com", linkText: "官网", qrcodeUrl: "" },
  defaults: { provider: "sora2z", model: "sora-2-all", aspectRatio: "9:16" },
};

const untouched = {
  mKey: "sk-m****9876",
  zKey: "****",
  llmBaseUrl: "https://llm.example/v1",
  llmApiKey: "",
  videoDir: "/srv/reelvane/data/videos",
  thumbDir: "/srv/reelvane/data/thumbnails",
  imageDir: "/srv/reelvane/data/images",
  serverPort: 8080,
  pollIntervalSec: 30,
};

function edit(change: (v: SettingsFormValues) => void): SettingsFormValues {
  const values = toFormValues(stored);
  change(values);
  return values;
}

describe("toFormValues", () => {
  it("lists the catalogue by name with its switch, and turns numbers into text", () => {
    const values = toFormValues(stored);
    expect(values.providers).toEqual([
      { name: "sora2m", displayName: "Sora 2.0 (M渠道)", type: "video", models: 1, enabled: true },
      { name: "veo3m", displayName: "Veo 3.1 (M渠道)", type: "video", models: 0, enabled: false },
    ]);
    expect([values.serverPort, values.pollIntervalSec]).toEqual(["8080", "30"]);
  });

  it("copes with absent records", () => {
    const values = toFormValues({ providers: null, header: null });
    expect(values.providers).toEqual([]);
    expect([values.linkUrl, values.linkText, values.serverPort]).toEqual(["", "", ""]);
  });
});

describe("buildSettingsUpdate", () => {
  it.each<[string, (v: SettingsFormValues) => void, object]>([
    // Masks go back unchanged, and nothing that replaces a record whole is sent.
    ["an untouched form", () => {}, untouched],
    ["a new interval", (v) => (v.pollIntervalSec = " 5 "), { ...untouched, pollIntervalSec: 5 }],
    ["a new port", (v) => (v.serverPort = "9090"), { ...untouched, serverPort: 9090 }],
    ["a new M key", (v) => (v.mKey = "sk-new-0123456789"), { ...untouched, mKey: "sk-new-0123456789" }],
    ["a cleared base address", (v) => (v.llmBaseUrl = ""), { ...untouched, llmBaseUrl: "" }],
    ["a relative folder", (v) => (v.videoDir = "./clips"), { ...untouched, videoDir: "./clips" }],
    // A switched provider is sent with every member it had.
    [
      "a provider switched off",
      (v) => (v.providers[0]!.enabled = false),
      { ...untouched, providers: { sora2m: { ...sora2m, enabled: false } } },
    ],
    [
      "a provider switched off and on again",
      (v) => {
        v.providers[0]!.enabled = false;
        v.providers[0]!.enabled = true;
      },
      untouched,
    ],
    [
      "a provider switched on",
      (v) => (v.providers[1]!.enabled = true),
      { ...untouched, providers: { veo3m: { ...veo3m, enabled: true } } },
    ],
    [
      "a new QR image",
      (v) => (v.qrcodeUrl = "https://example.com/qr.png"),
      {
        ...untouched,
        header: { linkUrl: "https://example.com", linkText: "官网", qrcodeUrl: "https://example.com/qr.png" },
      },
    ],
  ])("%s", (_name, change, expected) => {
    expect(buildSettingsUpdate(stored, edit(change))).toEqual(expected);
  });

  it("sends a header only when one is filled in where none was stored", () => {
    const none = { ...stored, header: null };
    expect(buildSettingsUpdate(none, toFormValues(none))).not.toHaveProperty("header");
    const values = { ...toFormValues(none), linkUrl: "https://example.com" };
    expect(buildSettingsUpdate(none, values).header).toEqual({
      linkUrl: "https://example.com",
      linkText: "",
      qrcodeUrl: "",
    });
  });
});

describe("needsRestart", () => {
  it.each([
    ["8080", false],
    ["9090", true],
  ])("port %s → %s", (port, restart) => {
    expect(needsRestart(stored, { ...toFormValues(stored), serverPort: port, pollIntervalSec: "1" })).toBe(restart);
  });
});
