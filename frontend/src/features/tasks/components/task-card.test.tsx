import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Task } from "@/lib/types";
import { relativeTime } from "../lib/relative-time";
import { renderPage, sampleTask } from "../testing/render";
import { TaskCard } from "./task-card";

// Each drawing of a card reads its age once: the count of those reads counts the drawings.
vi.mock("../lib/relative-time", async (original) => {
  const actual = await original<typeof import("../lib/relative-time")>();
  return { ...actual, relativeTime: vi.fn(actual.relativeTime) };
});

const ACTIONS = ["查看详情", "生成同款", "触发轮询", "取消任务", "重试", "下载视频", "打开文件夹", "删除任务"];
const shownActions = () => ACTIONS.filter((name) => screen.queryByRole("button", { name }));

describe("TaskCard", () => {
  afterEach(cleanup);

  it.each<[string, Partial<Task>, string[]]>([
    ["processing", { status: "processing" }, ["查看详情", "生成同款", "触发轮询", "取消任务", "删除任务"]],
    ["pending", { status: "pending" }, ["查看详情", "生成同款", "取消任务", "删除任务"]],
    ["submitted", { status: "submitted" }, ["查看详情", "生成同款", "取消任务", "删除任务"]],
    ["failed", { status: "failed" }, ["查看详情", "生成同款", "重试", "删除任务"]],
    ["cancelled", { status: "cancelled" }, ["查看详情", "生成同款", "重试", "删除任务"]],
    [
      "completed, not downloaded",
      { status: "completed", videoUrl: "https://cdn/v.mp4" },
      ["查看详情", "生成同款", "下载视频", "删除任务"],
    ],
    [
      "completed and downloaded",
      { status: "completed", videoUrl: "https://cdn/v.mp4", downloadStatus: "completed", localVideoPath: "/v/a.mp4" },
      ["查看详情", "生成同款", "打开文件夹", "删除任务"],
    ],
    ["completed without a video", { status: "completed" }, ["查看详情", "生成同款", "删除任务"]],
  ])("actions for a %s task", (_, extra, actions) => {
    renderPage(<TaskCard task={sampleTask(extra)} />);
    expect(shownActions()).toEqual(actions);
  });

  it("shows progress in flight, the error when failed, and the download state", () => {
    const { unmount } = renderPage(<TaskCard task={sampleTask({ progress: 40 })} />);
    expect(screen.getByText("40% 完成")).toBeTruthy();
    expect(screen.getByText("3 天前")).toBeTruthy();
    unmount();

    renderPage(
      <TaskCard
        task={sampleTask({ status: "failed", errorMessage: "quota exceeded", downloadStatus: "downloading" })}
      />,
    );
    expect(screen.getByText("quota exceeded")).toBeTruthy();
    expect(screen.getByText("下载中")).toBeTruthy();
    expect(screen.queryByText(/% 完成/)).toBeNull();
  });

  it("renders a record with missing and unexpected members as a pending task", () => {
    const odd = { id: "odd", status: "exploded", createdAt: "garbage" } as unknown as Task;
    renderPage(<TaskCard task={odd} />);
    expect(screen.getByText("等待中")).toBeTruthy();
    expect(screen.getByText("0% 完成")).toBeTruthy();
  });

  it("is drawn again only when a field of its task changes, not for a new record of the same values", () => {
    const task = sampleTask({ provider: { id: "p", name: "sora2m", displayName: "Sora" } });
    let show: (next: Task) => void = () => {};
    function Holder() {
      const [shown, setShown] = useState(task);
      show = setShown;
      return <TaskCard task={shown} />;
    }
    renderPage(<Holder />);
    const drawings = () => vi.mocked(relativeTime).mock.calls.length;
    const first = drawings();
    act(() => show({ ...task }));
    expect(drawings()).toBe(first);
    act(() => show({ ...task, progress: 41 }));
    expect(drawings()).toBe(first + 1);
    expect(screen.getByText("41% 完成")).toBeTruthy();
  });

  it("pressing the card opens the detail view; pressing the preview of an unplayable task does not", () => {
    renderPage(<TaskCard task={sampleTask({ id: "a b", localImageUrls: ["/images/x.png", "/images/y.png"] })} />);
    fireEvent.click(screen.getByAltText("参考图"));
    expect(screen.getByTestId("location").textContent).toBe("/tasks");
    expect(screen.getByText("+1")).toBeTruthy();

    // A real link, so the keyboard reaches the detail view as the pointer does.
    expect(screen.getByRole("link", { name: "city at night" }).getAttribute("href")).toBe("/tasks?id=a%20b");
    fireEvent.click(screen.getByText("city at night"));
    expect(screen.getByTestId("location").textContent).toBe("/tasks?id=a%20b");
  });

  it("pressing the preview of a playable task opens the video dialog, not the detail view", async () => {
    renderPage(
      <TaskCard
        task={sampleTask({ status: "completed", videoUrl: "https://cdn/v.mp4", thumbnailUrl: "https://cdn/t.jpg" })}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: "视频预览" }));
    expect(screen.getByTestId("location").textContent).toBe("/tasks");
    await waitFor(() => expect(document.querySelector("video")).not.toBeNull(), { timeout: 10_000 });
    const video = document.querySelector("video");
    expect(video?.getAttribute("src")).toBe("https://cdn/v.mp4");
    expect(video?.autoplay).toBe(true);
  });

  it("shows an image task's picture, size, channel and model, and opens the picture at full size", async () => {
    const picture = sampleTask({
      status: "completed",
      downloadStatus: "completed",
      duration: 10,
      aspectRatio: "1:1",
      imageSize: "2K",
      videoUrl: "/images/ab12cd34_1.png",
      localVideoPath: "/data/images/ab12cd34_1.png",
      provider: { id: "p", name: "geminiimg", displayName: "Gemini 图片生成 (Z渠道)", type: "image" },
      model: { id: "m", providerId: "p", name: "gemini-3-pro-image-preview", displayName: "Gemini 3 Pro" },
    });
    renderPage(<TaskCard task={picture} />);
    expect(screen.getByAltText("生成的图片").getAttribute("src")).toBe("/images/ab12cd34_1.png");
    expect(screen.getByText("2K")).toBeTruthy();
    expect(screen.queryByText("10s")).toBeNull();
    expect(screen.getByTestId("task-channel").textContent).toBe("Gemini 图片生成 (Z渠道) · Gemini 3 Pro");

    fireEvent.click(screen.getByRole("button", { name: "查看原图" }));
    await waitFor(() => expect(document.querySelector("[role=dialog] img")).not.toBeNull(), { timeout: 10_000 });
    expect(document.querySelector("[role=dialog] img")?.getAttribute("src")).toBe("/images/ab12cd34_1.png");
    expect(document.querySelector("video")).toBeNull();
  });

  it("takes the thumbnail from the program's copy once downloaded, from the gateway before", () => {
    const done = { status: "completed", videoUrl: "https://cdn/v.mp4", thumbnailUrl: "https://cdn/t.jpg" } as const;
    const { unmount } = renderPage(<TaskCard task={sampleTask(done)} />);
    expect(screen.getByAltText("缩略图").getAttribute("src")).toBe("https://cdn/t.jpg");
    expect(screen.getByText("10s")).toBeTruthy();
    unmount();

    renderPage(<TaskCard task={sampleTask({ ...done, localThumbPath: "/data/thumbnails/ext_猫.jpg" })} />);
    expect(screen.getByAltText("缩略图").getAttribute("src")).toBe(`/thumbnails/${encodeURIComponent("ext_猫.jpg")}`);
  });
});
