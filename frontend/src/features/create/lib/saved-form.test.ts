import { describe, expect, it } from "vitest";
import { EMPTY_FORM } from "./form";
import { restoreSavedForm, serializeForm } from "./saved-form";

describe("restoring the saved form", () => {
  it.each([
    ["nothing stored", null, false],
    ["text that is not JSON", "{broken", true],
    ["JSON that is not an object", "[1,2]", true],
  ])("%s gives the empty form and no images", (_case, raw, exists) => {
    expect(restoreSavedForm(raw)).toEqual({ exists, form: EMPTY_FORM, images: [] });
  });

  it("takes texts when not empty, flags and duration when present, style as it is", () => {
    const raw = JSON.stringify({
      formData: {
        prompt: "a cat",
        provider: "",
        model: "veo3.1-fast",
        duration: 0,
        aspectRatio: "",
        watermark: true,
        private: false,
        style: "",
        actorVideoUrl: "https://a/v.mp4",
        actorVideoTimestamp: "",
      },
      images: [],
    });
    const { form } = restoreSavedForm(raw);
    expect(form).toEqual({
      ...EMPTY_FORM,
      prompt: "a cat",
      model: "veo3.1-fast",
      duration: 0,
      watermark: true,
      actorVideoUrl: "https://a/v.mp4",
    });
  });

  it("takes the image pairs, or builds them from the older top-level list", () => {
    const pairs = [{ localUrl: "/images/a.png", remoteUrl: "" }];
    expect(restoreSavedForm(JSON.stringify({ formData: {}, images: pairs })).images).toEqual(pairs);
    expect(restoreSavedForm(JSON.stringify({ imageUrls: ["https://h/x.png"] })).images).toEqual([
      { localUrl: "https://h/x.png", remoteUrl: "https://h/x.png" },
    ]);
  });

  it("reads back what it writes", () => {
    const form = { ...EMPTY_FORM, prompt: "p", provider: "sora2z", storyboard: true, style: "anime" };
    const images = [{ localUrl: "/images/a.png", remoteUrl: "https://h/a.png" }];
    expect(restoreSavedForm(serializeForm(form, images))).toEqual({ exists: true, form, images });
  });
});
