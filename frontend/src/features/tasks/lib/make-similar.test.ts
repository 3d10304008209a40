import { describe, expect, it } from "vitest";
import type { Task } from "@/lib/types";
import { makeSimilarHref } from "./make-similar";

const base = {
  id: "t1",
  prompt: "城市 夜景, rain & neon",
  duration: 15,
  aspectRatio: "9:16",
  status: "completed",
  progress: 100,
  downloadStatus: "completed",
  createdAt: "2025-01-01T00:00:00Z",
  updatedAt: "2025-01-01T00:00:00Z",
  provider: { id: "p", name: "sora2", displayName: "Sora 2" },
  model: { id: "m", providerId: "p", name: "sora-2", displayName: "Sora 2" },
} satisfies Task;

const params = (href: string) => {
  const [path, search] = href.split("?");
  return { path, entries: [...new URLSearchParams(search).entries()] };
};

describe("makeSimilarHref", () => {
  it("carries provider, model, prompt, duration and ratio; no style or images when the task has none", () => {
    expect(params(makeSimilarHref({ ...base, localImageUrls: [] }))).toEqual({
      path: "/create",
      entries: [
        ["provider", "sora2"],
        ["model", "sora-2"],
        ["prompt", "城市 夜景, rain & neon"],
        ["duration", "15"],
        ["aspectRatio", "9:16"],
      ],
    });
  });

  it("adds the style and the local images joined by a comma", () => {
    const href = makeSimilarHref({
      ...base,
      style: "anime",
      localImageUrls: ["/images/a.png", "/images/b.png"],
      imageUrls: ["https://host/x.png"],
    });
    const q = new URLSearchParams(href.split("?")[1]);
    expect(q.get("style")).toBe("anime");
    expect(q.get("localImages")).toBe("/images/a.png,/images/b.png");
  });

  it("survives a record without provider or model", () => {
    const q = new URLSearchParams(makeSimilarHref({ ...base, provider: undefined, model: undefined }).split("?")[1]);
    expect([q.get("provider"), q.get("model")]).toEqual(["", ""]);
  });
});
