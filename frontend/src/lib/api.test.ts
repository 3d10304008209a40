import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  api,
  getImageUrl,
  getThumbnailUrl,
  getVideoUrl,
  reuploadLocalImage,
  uploadImageToServer,
  validateImageFile,
} from "./api";

function answer(status: number, body: string) {
  return vi.fn(async () => new Response(body, { status }));
}

describe("request routine", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["a JSON error member", 401, '{"success":false,"error":"需要 API Key"}', "需要 API Key"],
    ["a body that is not JSON", 502, "<html>bad gateway</html>", "请求失败"],
    ["a JSON body without error", 500, '{"success":false}', "HTTP 500"],
    ["an empty error member", 404, '{"error":""}', "HTTP 404"],
  ])("fails with %s", async (_case, status, body, message) => {
    vi.stubGlobal("fetch", answer(status, body));
    await expect(api.getStats()).rejects.toThrow(message);
  });

  it("reads the key from storage on every call and sends it only when set", async () => {
    const fetch = answer(200, "{}");
    vi.stubGlobal("fetch", fetch);

    await api.health();
    localStorage.setItem("reelvane-auth", '{"state":{"apiKey":"k-1"},"version":0}');
    await api.health();
    localStorage.setItem("reelvane-auth", "not json");
    await api.health();

    const headers = fetch.mock.calls.map((call) => (call as unknown as [string, RequestInit])[1].headers);
    expect(headers).toEqual([
      { "Content-Type": "application/json" },
      { "Content-Type": "application/json", "X-API-Key": "k-1" },
      { "Content-Type": "application/json" },
    ]);
  });

  it("sends the key with every kind of call, and leaves an upload's type to the browser", async () => {
    localStorage.setItem("reelvane-auth", '{"state":{"apiKey":"k-1"},"version":0}');
    const fetch = answer(409, '{"success":false,"error":"没有可导出的任务"}');
    vi.stubGlobal("fetch", fetch);
    await expect(api.exportTasksByIds(["a"])).rejects.toThrow("没有可导出的任务");
    await expect(uploadImageToServer(new File(["x"], "a.png", { type: "image/png" }))).rejects.toThrow();
    await expect(api.checkKey("k-2")).resolves.toBe(false);

    const sent = fetch.mock.calls.map((c) => (c as unknown as [string, RequestInit])[1]);
    expect(sent.map((init) => init.headers)).toEqual([
      { "Content-Type": "application/json", "X-API-Key": "k-1" },
      { "X-API-Key": "k-1" },
      { "Content-Type": "application/json", "X-API-Key": "k-2" },
    ]);
    expect(sent[0]).toMatchObject({ method: "POST", body: '{"ids":["a"]}' });
    expect(sent[1]?.body).toBeInstanceOf(FormData);
  });

  it("builds list queries from the given, non-empty, non-zero values only", async () => {
    const fetch = answer(200, '{"items":[],"total":0,"limit":25,"offset":0}');
    vi.stubGlobal("fetch", fetch);
    await api.getTasks({ status: "failed", limit: 25, offset: 0, provider: "" });
    await api.getStats("sora2m");
    await api.getStats();
    expect(fetch.mock.calls.map((c) => (c as unknown as [string])[0])).toEqual([
      "/api/tasks?status=failed&limit=25",
      "/api/stats?provider=sora2m",
      "/api/stats",
    ]);
  });

  it("answers only the providers member of the catalogue", async () => {
    vi.stubGlobal("fetch", answer(200, '{"providers":{"veo3m":{"enabled":true}}}'));
    await expect(api.getProvidersConfig()).resolves.toEqual({ veo3m: { enabled: true } });
  });
});

describe("addresses", () => {
  it.each([
    [
      { localVideoPath: "C:\\data\\videos\\a.mp4", downloadStatus: "completed", videoUrl: "https://x/v" },
      "/videos/a.mp4",
    ],
    [{ localVideoPath: "/srv/data/videos/b.mp4", downloadStatus: "completed" }, "/videos/b.mp4"],
    [{ localVideoPath: "/srv/b.mp4", downloadStatus: "downloading", videoUrl: "https://x/v" }, "https://x/v"],
    [{ downloadStatus: "pending" }, undefined],
  ])("video of %j is %s", (task, url) => {
    expect(getVideoUrl(task)).toBe(url);
  });

  // The gateway's thumbnail links expire; the downloaded copy does not.
  it.each([
    [
      { localThumbPath: "/srv/data/thumbnails/ext_小猫 #1.jpg", thumbnailUrl: "https://x/t.jpg" },
      "/thumbnails/ext_%E5%B0%8F%E7%8C%AB%20%231.jpg",
    ],
    [{ localThumbPath: "C:\\data\\thumbnails\\c.webp" }, "/thumbnails/c.webp"],
    [{ thumbnailUrl: "https://x/t.jpg" }, "https://x/t.jpg"],
    [{ thumbnailUrl: "" }, undefined],
  ])("thumbnail of %j is %s", (task, url) => {
    expect(getThumbnailUrl(task)).toBe(url);
  });

  it.each([
    ["https://host/a.png", "https://host/a.png"],
    ["/images/a.png", "/images/a.png"],
    ["blob:abc", "blob:abc"],
  ])("image %s is %s", (ref, url) => expect(getImageUrl(ref)).toBe(url));
});

describe("image files", () => {
  it.each([
    [{ type: "image/png", size: 10 * 1024 * 1024 }, undefined],
    [{ type: "image/png", size: 10 * 1024 * 1024 + 1 }, "文件过大，最大支持 10MB"],
    [{ type: "image/bmp", size: 10 }, "不支持的图片格式，请使用 JPG、PNG、GIF 或 WebP"],
  ])("%j gives %s", (file, message) => expect(validateImageFile(file)).toBe(message));

  afterEach(() => vi.unstubAllGlobals());

  it.each([
    [500, "oops", "上传失败"],
    [413, "{}", "上传失败: HTTP 413"],
    [200, '{"success":false}', "上传失败"],
    [200, '{"success":false,"error":"图片太大"}', "图片太大"],
  ])("upload answered %i %s fails with %s", async (status, body, message) => {
    vi.stubGlobal("fetch", answer(status, body));
    await expect(uploadImageToServer(new File(["x"], "a.png", { type: "image/png" }))).rejects.toThrow(message);
  });

  it("answers the local address and the remote copy", async () => {
    vi.stubGlobal("fetch", answer(200, '{"success":true,"localUrl":"/images/a.png","remoteUrl":""}'));
    await expect(uploadImageToServer(new File(["x"], "a.png", { type: "image/png" }))).resolves.toEqual({
      localUrl: "/images/a.png",
      remoteUrl: "",
    });
  });
});

describe("re-hosting a local image", () => {
  beforeEach(() => localStorage.setItem("reelvane-auth", '{"state":{"apiKey":"k-1"},"version":0}'));
  afterEach(() => {
    localStorage.clear();
    vi.unstubAllGlobals();
  });

  it("asks the program, on its own origin and with the key, and answers the host's address", async () => {
    const fetch = answer(200, '{"success":true,"url":"https://h/a.png"}');
    vi.stubGlobal("fetch", fetch);
    await expect(reuploadLocalImage("/images/a.png")).resolves.toBe("https://h/a.png");
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe("/api/images/rehost");
    expect(init).toMatchObject({ method: "POST", body: '{"localUrl":"/images/a.png"}' });
    expect(init.headers).toMatchObject({ "X-API-Key": "k-1" });
  });

  it.each([
    [200, '{"success":false,"error":"图床未启用"}', "图床未启用"],
    [404, '{"success":false,"error":"图片不存在: a.png"}', "图片不存在: a.png"],
    [502, "bad gateway", "上传失败"],
    [500, "{}", "上传失败: HTTP 500"],
  ])("answered %i %s fails with %s", async (status, body, message) => {
    vi.stubGlobal("fetch", answer(status, body));
    await expect(reuploadLocalImage("/images/a.png")).rejects.toThrow(message);
  });
});
