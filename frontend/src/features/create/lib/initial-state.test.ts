import { describe, expect, it } from "vitest";
import { EMPTY_FORM } from "./form";
import { initialState } from "./initial-state";
import { BUILTIN_PROVIDERS } from "@/lib/providers";
import type { RestoredForm } from "./saved-form";

const defaults = { provider: "sora2z", model: "sora-2-pro-all", aspectRatio: "16:9" };
const savedImages = [{ localUrl: "/images/saved.png", remoteUrl: "https://h/saved.png" }];
const saved: RestoredForm = {
  exists: true,
  form: { ...EMPTY_FORM, provider: "veo3m", model: "veo3.1-quality", duration: 8, prompt: "old", actorVideoUrl: "u" },
  images: savedImages,
};
const run = (query: string, restored = saved) =>
  initialState(restored, new URLSearchParams(query), BUILTIN_PROVIDERS, defaults);

describe("the page's first state", () => {
  it("without a saved form, is the empty form preset with the defaults", () => {
    expect(run("", { exists: false, form: EMPTY_FORM, images: [] }).form).toEqual({
      ...EMPTY_FORM,
      provider: "sora2z",
      model: "sora-2-pro-all",
      aspectRatio: "16:9",
      duration: 10,
    });
  });

  it("with a saved form and no query, is the saved form", () => {
    expect(run("")).toEqual({ form: saved.form, images: savedImages });
  });

  it("ignores model and localImages when no other query key is there", () => {
    expect(run("model=x&localImages=/images/a.png")).toEqual({ form: saved.form, images: savedImages });
  });

  it.each([
    [
      "a known provider takes its first model, default duration and first ratio, and clears what it lacks",
      "provider=sora2m&prompt=new",
      { provider: "sora2m", model: "sora-2", duration: 10, aspectRatio: "16:9", prompt: "new", actorVideoUrl: "" },
    ],
    [
      "given model, duration and ratio win",
      "provider=sora2z&model=sora-2-all&duration=7&aspectRatio=9:16",
      { provider: "sora2z", model: "sora-2-all", duration: 7, aspectRatio: "9:16" },
    ],
    [
      "a duration that is no number gives the entry's default",
      "provider=veo3m&duration=abc",
      { provider: "veo3m", duration: 8 },
    ],
    [
      "an unknown provider changes neither provider, model, duration nor ratio",
      "provider=nope&model=m&duration=5&aspectRatio=16:9&prompt=p&style=anime",
      { provider: "veo3m", model: "veo3.1-quality", duration: 8, aspectRatio: "9:16", prompt: "p", style: "anime" },
    ],
    [
      "without a provider, model, duration and ratio apply as given",
      "model=m&duration=x&aspectRatio=1:1",
      { provider: "veo3m", model: "m", duration: 10, aspectRatio: "1:1" },
    ],
  ])("query: %s", (_case, query, expected) => {
    expect(run(query).form).toMatchObject(expected);
  });

  it("takes localImages as images with no remote copy, else keeps the saved ones", () => {
    expect(run("prompt=p&localImages=/images/a.png,,/images/b.png").images).toEqual([
      { localUrl: "/images/a.png", remoteUrl: "" },
      { localUrl: "/images/b.png", remoteUrl: "" },
    ]);
    expect(run("prompt=p").images).toBe(savedImages);
  });
});
