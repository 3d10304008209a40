import { cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { api } from "@/lib/api";
import { renderPage, sampleTask } from "../testing/render";
import { TaskDetail } from "./task-detail";

describe("TaskDetail", () => {
  afterEach(cleanup);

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
});
