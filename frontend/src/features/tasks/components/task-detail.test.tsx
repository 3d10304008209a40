import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { api } from "@/lib/api";
import { renderPage, sampleTask } from "../testing/render";
import { TaskDetail } from "./task-detail";

vi.mock("sonner", () => ({ toast: { info: vi.fn(), error: vi.fn(), success: vi.fn() } }));

describe("TaskDetail", () => {
  afterEach(() => {
    cleanup();
    vi.clearAllMocks();
  });

  it("treats a failed read as a missing task", async () => {
    vi.spyOn(api, "getTask").mockRejectedValue(new Error("任务不存在"));
    renderPage(<TaskDetail id="gone" />);
    await screen.findByText("任务不存在");
    expect(screen.getByRole("link", { name: "返回列表" }).getAttribute("href")).toBe("/tasks");
  });

  it("shows a downloaded task: local copy, dated rows, ids and the local reference images", async () => {
    const task = sampleTask({
      id: "0123456789abcdef",
      externalTaskId: "ext-98765432-x",
      status: "completed",
      progress: 100,
      pollCount: 4,
      videoUrl: "https://cdn/v.mp4",
      downloadStatus: "completed",
      localVideoPath: "C:\\videos\\out.mp4",
      createdAt: new Date(2025, 2, 4, 5, 6, 7).toISOString(),
      completedAt: new Date(2025, 2, 4, 5, 16, 0).toISOString(),
      localImageUrls: ["/images/a.png", "/images/b.png"],
      imageUrls: ["https://host/remote.png"],
    });
    vi.spyOn(api, "getTask").mockResolvedValue(task);
    renderPage(<TaskDetail id={task.id} />);

    await screen.findByText("视频预览");
    expect(document.querySelector("video")?.getAttribute("src")).toBe("/videos/out.mp4");
    expect(screen.getByRole("button", { name: /复制本地路径/ })).toBeTruthy();
    expect(screen.getByText("2025-03-04 05:06:07")).toBeTruthy();
    expect(screen.getByText("2025-03-04 05:16:00")).toBeTruthy();
    expect(screen.queryByText("下载时间")).toBeNull();
    expect(screen.getByText("01234567...")).toBeTruthy();
    expect(screen.getByText("ext-9876...")).toBeTruthy();
    expect(screen.getAllByRole("img").map((img) => img.getAttribute("alt"))).toEqual(["参考图 1", "参考图 2"]);
    expect(screen.queryByRole("button", { name: /下载到本地/ })).toBeNull();
    expect(screen.queryByRole("button", { name: /触发轮询/ })).toBeNull();
  });

  it("offers the download while the video is remote and reads 下载中... while it downloads", async () => {
    vi.spyOn(api, "getTask").mockResolvedValue(
      sampleTask({ status: "completed", videoUrl: "https://cdn/v.mp4", downloadStatus: "downloading" }),
    );
    renderPage(<TaskDetail id="task-1" />);
    const button = (await screen.findByRole("button", { name: /下载中\.\.\./ })) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
  });

  it("shows a running task's progress, and leaves for the create page on 生成同款", async () => {
    vi.spyOn(api, "getTask").mockResolvedValue(
      sampleTask({ progress: 35, provider: { id: "p", name: "veo3", displayName: "Veo" } }),
    );
    renderPage(<TaskDetail id="task-1" />);
    await screen.findByText("生成中...");
    expect(screen.getAllByText("35%")).toHaveLength(2); // under the placeholder and in the facts grid
    fireEvent.click(screen.getByRole("button", { name: /生成同款/ }));
    expect(screen.getByTestId("location").textContent).toMatch(/^\/create\?provider=veo3&/);
  });

  describe("cancel and retry", () => {
    const fetchAnswering = (status: number, body: unknown) =>
      vi.fn(async (_url: string, _init?: RequestInit) => new Response(JSON.stringify(body), { status }));
    afterEach(() => vi.unstubAllGlobals());

    it.each([
      ["pending", true, false],
      ["submitted", true, false],
      ["processing", true, false],
      ["completed", false, false],
      ["failed", false, true],
      ["cancelled", false, true],
    ])("a %s task: cancel %s, retry %s", async (status, cancel, retry) => {
      vi.spyOn(api, "getTask").mockResolvedValue(sampleTask({ status }));
      renderPage(<TaskDetail id="task-1" />);
      await screen.findByText("任务详情");
      expect(!!screen.queryByRole("button", { name: /取消任务/ })).toBe(cancel);
      expect(!!screen.queryByRole("button", { name: /重试/ })).toBe(retry);
    });

    it("cancels only after confirmation, with the server's words, and reads the task again", async () => {
      const getTask = vi.spyOn(api, "getTask").mockResolvedValue(sampleTask({ status: "processing" }));
      const fetch = fetchAnswering(200, { success: true, message: "任务已取消（网关不支持远程取消，已停止跟踪）" });
      vi.stubGlobal("fetch", fetch);
      renderPage(<TaskDetail id="task-1" />);
      fireEvent.click(await screen.findByRole("button", { name: /取消任务/ }));
      await screen.findByText("确认取消任务？");
      expect(fetch).not.toHaveBeenCalled();
      const reads = getTask.mock.calls.length;

      fireEvent.click(screen.getByRole("button", { name: "确认取消" }));
      await waitFor(() =>
        expect(toast.success).toHaveBeenCalledWith("任务已取消", {
          description: "任务已取消（网关不支持远程取消，已停止跟踪）",
        }),
      );
      expect(fetch.mock.calls[0]?.[0]).toBe("/api/tasks/task-1/cancel");
      expect(fetch.mock.calls[0]?.[1]?.method).toBe("POST");
      await waitFor(() => expect(getTask.mock.calls.length).toBeGreaterThan(reads));
    });

    it.each([
      ["a refusal", 409, { success: false, error: "只能重试失败或已取消的任务" }, "只能重试失败或已取消的任务"],
      ["a gateway that turns the task down", 200, { success: false, taskId: "task-1", error: "网关拒绝" }, "网关拒绝"],
    ])("a retry met by %s shows the server's reason", async (_case, status, body, reason) => {
      vi.spyOn(api, "getTask").mockResolvedValue(sampleTask({ status: "failed" }));
      vi.stubGlobal("fetch", fetchAnswering(status, body));
      renderPage(<TaskDetail id="task-1" />);
      fireEvent.click(await screen.findByRole("button", { name: /重试/ }));
      await waitFor(() => expect(toast.error).toHaveBeenCalledWith("重试失败", { description: reason }));
      expect(toast.success).not.toHaveBeenCalled();
    });
  });
});
