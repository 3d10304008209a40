import { describe, expect, it } from "vitest";
import type { Task } from "@/lib/types";
import { BUILTIN_PROVIDERS, findProvider } from "@/lib/providers";
import { changedFields, taskToForm } from "./task-form";

const task = (extra: Partial<Task> = {}): Task => ({
  id: "t-1",
  prompt: "雨夜的街道",
  provider: { id: "p", name: "sora2m", displayName: "Sora 2.0 (M渠道)" },
  model: { id: "m", providerId: "p", name: "sora-2", displayName: "Sora 2.0 标准" },
  duration: 15,
  aspectRatio: "16:9",
  imageUrls: ["https://host/a.png"],
  localImageUrls: ["/images/a.png"],
  watermark: false,
  thumbnail: true,
  private: true,
  style: "anime",
  status: "queued",
  progress: 0,
  downloadStatus: "pending",
  createdAt: "2026-01-10T10:00:00Z",
  updatedAt: "2026-01-10T10:00:00Z",
  ...extra,
});

const entry = (name: string) => findProvider(BUILTIN_PROVIDERS, name);
const edit = (t: Task, change: (s: ReturnType<typeof taskToForm>) => ReturnType<typeof taskToForm>) => {
  const before = taskToForm(t);
  const after = change(structuredClone(before));
  const remote = after.images.map((i) => i.remoteUrl).filter(Boolean);
  return changedFields(before, after, remote, {
    before: entry(before.form.provider),
    after: entry(after.form.provider),
  });
};

describe("taskToForm", () => {
  it("pairs each local image with its remote copy, and takes remote-only images as both", () => {
    expect(taskToForm(task()).images).toEqual([{ localUrl: "/images/a.png", remoteUrl: "https://host/a.png" }]);
    expect(taskToForm(task({ localImageUrls: null })).images).toEqual([
      { localUrl: "https://host/a.png", remoteUrl: "https://host/a.png" },
    ]);
    expect(taskToForm(task()).form).toMatchObject({
      provider: "sora2m",
      model: "sora-2",
      duration: 15,
      style: "anime",
      thumbnail: true,
    });
  });
});

describe("changedFields", () => {
  it.each([
    ["nothing edited", (s) => s, {}],
    ["the prompt alone", (s) => ({ ...s, form: { ...s.form, prompt: "晴天" } }), { prompt: "晴天" }],
    ["a style taken away, sent as empty", (s) => ({ ...s, form: { ...s.form, style: "" } }), { style: "" }],
    ["an image removed", (s) => ({ ...s, images: [] }), { imageUrls: [], localImageUrls: [] }],
  ] as [string, Parameters<typeof edit>[1], object][])("with %s sends %j", (_, change, expected) => {
    expect(edit(task(), change)).toEqual(expected);
  });

  it("sends the whole request for another channel, emptying what the new one lacks", () => {
    const change = edit(task(), (s) => ({
      ...s,
      form: {
        ...s.form,
        provider: "veo3m",
        model: "veo3.1-fast",
        style: "",
        watermark: false,
        thumbnail: false,
        private: false,
      },
    }));
    expect(change).toMatchObject({
      provider: "veo3m",
      model: "veo3.1-fast",
      prompt: "雨夜的街道",
      duration: 8,
      aspectRatio: "16:9",
    });
    expect(change).toMatchObject({ style: "", watermark: false, thumbnail: false, private: false, storyboard: false });
  });
});
