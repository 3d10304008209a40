import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/lib/query-client";
import { CREATE_FORM_STORAGE_KEY } from "../lib/saved-form";
import { CreateForm } from "./create-form";

type Handler = (init: RequestInit | undefined) => Response | Promise<Response>;
const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

/** Routes fetches by method and path; the catalogue and defaults fail unless a test answers them. */
function stubServer(routes: Record<string, Handler>) {
  const calls: { key: string; init?: RequestInit }[] = [];
  const fetch = vi.fn(async (url: string, init?: RequestInit) => {
    const key = `${init?.method ?? "GET"} ${url}`;
    calls.push({ key, init });
    const handler = routes[key];
    return handler ? handler(init) : json({ error: "no" }, 500);
  });
  vi.stubGlobal("fetch", fetch);
  return calls;
}

function Where() {
  const { pathname } = useLocation();
  return <output data-testid="location">{pathname}</output>;
}

function renderForm(at = "/create") {
  return render(
    <QueryClientProvider client={createQueryClient()}>
      <MemoryRouter initialEntries={[at]}>
        <Routes>
          <Route
            path="*"
            element={
              <>
                <CreateForm />
                <Where />
              </>
            }
          />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const initialised = () => waitFor(() => expect(document.querySelector("form")?.dataset.initialised).toBe("true"));
const prompt = () => screen.getByLabelText("提示词 *");
const sentBodies = (calls: { key: string; init?: RequestInit }[], key: string) =>
  calls.filter((c) => c.key === key).map((c) => JSON.parse(String(c.init?.body)));

beforeEach(() => {
  localStorage.clear();
  // The switches measure themselves; jsdom has no layout.
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("create form", () => {
  it("saves the form only once the catalogue and defaults have been settled", async () => {
    let answerCatalogue: (r: Response) => void = () => {};
    stubServer({
      "GET /api/providers/config": () => new Promise<Response>((resolve) => (answerCatalogue = resolve)),
    });
    renderForm();
    fireEvent.change(prompt(), { target: { value: "early" } });
    await new Promise((r) => setTimeout(r, 50));
    expect(localStorage.getItem(CREATE_FORM_STORAGE_KEY)).toBeNull();

    await act(async () => answerCatalogue(json({ error: "down" }, 500)));
    await initialised();
    fireEvent.change(prompt(), { target: { value: "later" } });
    await waitFor(() =>
      expect(JSON.parse(localStorage.getItem(CREATE_FORM_STORAGE_KEY) ?? "{}").formData?.prompt).toBe("later"),
    );
  });

  it("refuses an empty prompt without sending anything", async () => {
    const calls = stubServer({});
    renderForm();
    await initialised();
    fireEvent.click(screen.getByRole("button", { name: /提交任务/ }));
    expect(await screen.findByText("请输入提示词")).toBeTruthy();
    expect(calls.some((c) => c.key.startsWith("POST"))).toBe(false);
  });

  it("with veo3m from the built-in list shows the fixed duration and sends 8 seconds", async () => {
    const calls = stubServer({
      "POST /api/tasks/submit": () => json({ success: true, taskId: "0123456789abcdef" }),
    });
    renderForm();
    await initialised();
    fireEvent.change(screen.getByLabelText("选择渠道"), { target: { value: "veo3m" } });
    expect(screen.getByTestId("fixed-duration").textContent).toBe("8秒（固定）");
    expect(screen.queryByLabelText("视频风格")).toBeNull();
    expect(screen.queryByText("添加水印")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "高级选项" }));
    fireEvent.change(screen.getByLabelText("演员视频 URL（可选）"), { target: { value: "https://a/v.mp4" } });
    fireEvent.change(prompt(), { target: { value: "a fox" } });
    fireEvent.click(screen.getByRole("button", { name: /提交任务/ }));

    await waitFor(() => expect(screen.getByTestId("location").textContent).toBe("/tasks"));
    const [body] = sentBodies(calls, "POST /api/tasks/submit");
    expect(body).toMatchObject({
      provider: "veo3m",
      model: "veo3.1-fast",
      duration: 8,
      actorVideoUrl: "https://a/v.mp4",
    });
    expect(body).not.toHaveProperty("watermark");
    expect(localStorage.getItem(CREATE_FORM_STORAGE_KEY)).toBeNull();
  });

  it("sends count copies of one request as a batch", async () => {
    const calls = stubServer({
      "POST /api/tasks/batch": () => json({ total: 3, successCount: 3, failedCount: 0, results: [] }),
    });
    renderForm();
    await initialised();
    fireEvent.change(prompt(), { target: { value: "waves" } });
    fireEvent.click(screen.getByRole("button", { name: "增加数量" }));
    fireEvent.click(screen.getByRole("button", { name: "增加数量" }));
    expect(screen.getByText("将使用相同参数批量生成 3 条视频")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /提交任务/ }));

    await waitFor(() => expect(screen.getByTestId("location").textContent).toBe("/tasks"));
    const [batch] = sentBodies(calls, "POST /api/tasks/batch");
    expect(batch).toHaveLength(3);
    expect(batch[1]).toEqual(batch[0]);
    expect(batch[0]).toMatchObject({ prompt: "waves", provider: "sora2z" });
  });

  it("keeps the form when an image cannot be re-hosted, naming the image", async () => {
    localStorage.setItem(
      CREATE_FORM_STORAGE_KEY,
      JSON.stringify({ formData: { prompt: "p" }, images: [{ localUrl: "/images/a.png", remoteUrl: "" }] }),
    );
    const calls = stubServer({
      "POST /api/images/rehost": () => json({ success: false, error: "图床未启用" }),
    });
    renderForm();
    await initialised();
    fireEvent.click(screen.getByRole("button", { name: /提交任务/ }));
    await waitFor(() => expect(calls.some((c) => c.key === "POST /api/images/rehost")).toBe(true));
    expect(sentBodies(calls, "POST /api/images/rehost")).toEqual([{ localUrl: "/images/a.png" }]);
    expect(calls.some((c) => c.key === "POST /api/tasks/submit")).toBe(false);
    expect(screen.getByTestId("location").textContent).toBe("/create");
    expect(localStorage.getItem(CREATE_FORM_STORAGE_KEY)).toContain("/images/a.png");
  });

  it("uploads pasted images and leaves pasted text alone", async () => {
    const calls = stubServer({
      "POST /api/images/upload": () => json({ success: true, localUrl: "/images/p.png", remoteUrl: "https://h/p.png" }),
    });
    renderForm();
    await initialised();

    const text = new Event("paste", { bubbles: true, cancelable: true });
    Object.assign(text, { clipboardData: { items: [{ kind: "string", type: "text/plain" }] } });
    document.dispatchEvent(text);
    expect(text.defaultPrevented).toBe(false);

    const file = new File([new Uint8Array(10)], "p.png", { type: "image/png" });
    const image = new Event("paste", { bubbles: true, cancelable: true });
    Object.assign(image, { clipboardData: { items: [{ kind: "file", type: "image/png", getAsFile: () => file }] } });
    document.dispatchEvent(image);
    expect(image.defaultPrevented).toBe(true);

    expect(await screen.findByAltText("参考图 1")).toBeTruthy();
    expect(calls.filter((c) => c.key === "POST /api/images/upload")).toHaveLength(1);
  });

  it("adds none of a batch of files when one of them fails to upload", async () => {
    let uploads = 0;
    stubServer({
      "POST /api/images/upload": () =>
        ++uploads === 1
          ? json({ success: true, localUrl: "/images/a.png", remoteUrl: "" })
          : json({ success: false, error: "磁盘已满" }, 500),
    });
    // sora2m takes five images; the fallback default provider would take one.
    localStorage.setItem(CREATE_FORM_STORAGE_KEY, JSON.stringify({ formData: { provider: "sora2m" }, images: [] }));
    renderForm();
    await initialised();
    const files = ["a.png", "b.png"].map((n) => new File([new Uint8Array(10)], n, { type: "image/png" }));
    const drop = new Event("drop", { bubbles: true, cancelable: true });
    Object.assign(drop, { dataTransfer: { files } });
    await act(async () => {
      screen.getByTestId("image-drop-zone").dispatchEvent(drop);
    });

    await waitFor(() => expect(uploads).toBe(2));
    await waitFor(() => expect(screen.getByText("拖放图片到这里，或点击选择")).toBeTruthy());
    expect(screen.queryByAltText("参考图 1")).toBeNull();
  });

  it("submits on Ctrl+Enter from the prompt", async () => {
    const calls = stubServer({
      "POST /api/tasks/submit": () => json({ success: true, taskId: "0123456789abcdef" }),
    });
    renderForm();
    await initialised();
    fireEvent.change(prompt(), { target: { value: "a heron" } });
    fireEvent.keyDown(prompt(), { key: "Enter" });
    expect(calls.some((c) => c.key === "POST /api/tasks/submit")).toBe(false);
    fireEvent.keyDown(prompt(), { key: "Enter", ctrlKey: true });
    await waitFor(() => expect(sentBodies(calls, "POST /api/tasks/submit")).toHaveLength(1));
  });

  it("offers an image provider its ratios and sizes, without a duration or the video switches", async () => {
    const calls = stubServer({
      "GET /api/providers/config": () =>
        json({
          providers: {
            sora2m: {
              enabled: true,
              type: "video",
              models: [{ name: "sora-2" }],
              durations: [10, 15],
              aspectRatios: ["16:9", "9:16"],
            },
            geminiimg: {
              enabled: true,
              type: "image",
              displayName: "Gemini 图片",
              models: [{ name: "gemini-3-pro-image-preview", displayName: "Gemini 3 Pro" }],
              aspectRatios: ["1:1", "3:4", "4:3", "9:16", "16:9"],
              sizes: ["1K", "2K", "4K"],
            },
          },
        }),
      "POST /api/tasks/submit": () => json({ success: true, taskId: "0123456789abcdef" }),
    });
    renderForm();
    await initialised();
    fireEvent.change(screen.getByLabelText("选择渠道"), { target: { value: "sora2m" } });
    expect(screen.getByText("添加水印")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("选择渠道"), { target: { value: "geminiimg" } });

    const options = (label: string) =>
      [...(screen.getByLabelText(label) as HTMLSelectElement).options].map((o) => o.value);
    expect(options("画面比例")).toEqual(["1:1", "3:4", "4:3", "9:16", "16:9"]);
    expect(options("图片尺寸")).toEqual(["1K", "2K", "4K"]);
    expect(screen.queryByText(/视频时长/)).toBeNull();
    expect(screen.queryByText("添加水印")).toBeNull();
    expect(screen.queryByText("生成缩略图")).toBeNull();
    expect(screen.queryByRole("button", { name: "高级选项" })).toBeNull();

    fireEvent.change(screen.getByLabelText("画面比例"), { target: { value: "4:3" } });
    fireEvent.change(screen.getByLabelText("图片尺寸"), { target: { value: "2K" } });
    fireEvent.change(prompt(), { target: { value: "a lantern" } });
    fireEvent.click(screen.getByRole("button", { name: /提交任务/ }));
    await waitFor(() => expect(sentBodies(calls, "POST /api/tasks/submit")).toHaveLength(1));
    const [body] = sentBodies(calls, "POST /api/tasks/submit");
    expect(body).toMatchObject({ provider: "geminiimg", aspectRatio: "4:3", imageSize: "2K" });
    for (const member of ["duration", "watermark", "thumbnail", "private"]) expect(body).not.toHaveProperty(member);
  });
});
