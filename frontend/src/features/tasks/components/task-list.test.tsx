import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import { api } from "@/lib/api";
import { createLiveTaskCache } from "@/lib/live-task-cache";
import { createQueryClient } from "@/lib/query-client";
import type { ListResult, TaskQuery, TaskUpdate } from "@/lib/types";
import { renderPage, sampleTask } from "../testing/render";
import { TaskList } from "./task-list";

const location = () => screen.getByTestId("location").textContent ?? "";

const answer = (ids: string[], total = ids.length): ListResult => ({
  items: ids.map((id, i) =>
    sampleTask({ id, prompt: `prompt ${id}`, createdAt: new Date(2025, 0, 1 + i).toISOString() }),
  ),
  total,
  limit: 25,
  offset: 0,
});

describe("TaskList", () => {
  let getTasks: MockInstance<typeof api.getTasks>;

  beforeEach(() => {
    getTasks = vi.spyOn(api, "getTasks");
  });
  afterEach(cleanup);

  it("shows each answer newest first, follows live updates, and fetches again for a task it lacks", async () => {
    getTasks.mockResolvedValueOnce(answer(["a", "b"])).mockResolvedValue(answer(["c"]));
    const client = createQueryClient();
    const live = createLiveTaskCache(client);
    renderPage(<TaskList />, "/tasks", client);

    await screen.findByText("prompt b");
    const prompts = screen.getAllByText(/^prompt /).map((el) => el.textContent);
    expect(prompts).toEqual(["prompt b", "prompt a"]);
    expect(screen.getByText("共 2 条")).toBeTruthy();
    expect(getTasks).toHaveBeenLastCalledWith({ status: undefined, limit: 25, offset: 0 });

    const update = (id: string, progress: number): TaskUpdate => ({
      id,
      status: "processing",
      progress,
      downloadStatus: "pending",
      updatedAt: "2025-01-05T00:00:00Z",
    });
    act(() => live.push(update("a", 70)));
    await screen.findByText("70% 完成");
    expect(getTasks).toHaveBeenCalledTimes(1);

    act(() => live.push(update("elsewhere", 5)));
    await screen.findByText("prompt c");
    expect(screen.queryByText("prompt a")).toBeNull();
    live.dispose();
  });

  it("pages through the total; a new filter or page size returns to page 1", async () => {
    getTasks.mockImplementation(async (q: TaskQuery = {}) => ({
      ...answer([`at-${q.offset}`], 26),
      limit: q.limit ?? 0,
    }));
    renderPage(<TaskList />);

    await screen.findByText("显示 1-25 / 共 26 条");
    expect((screen.getByRole("button", { name: "上一页" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "2" }));
    await screen.findByText("显示 26-26 / 共 26 条");
    await screen.findByText("prompt at-25");
    expect((screen.getByRole("button", { name: "下一页" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole("button", { name: "2" }).getAttribute("aria-current")).toBe("page");
    expect(location()).toBe("/tasks?page=2");

    fireEvent.change(screen.getByRole("combobox", { name: "状态筛选" }), { target: { value: "failed" } });
    await waitFor(() => expect(getTasks).toHaveBeenLastCalledWith({ status: "failed", limit: 25, offset: 0 }));
    expect(location()).toBe("/tasks?status=failed");
    fireEvent.click(await screen.findByRole("button", { name: "2" }));
    fireEvent.change(screen.getByDisplayValue("25条/页"), { target: { value: "10" } });
    await waitFor(() => expect(getTasks).toHaveBeenLastCalledWith({ status: "failed", limit: 10, offset: 0 }));
    expect(location()).toBe("/tasks?status=failed&size=10");
  });

  it("opens the view the address names, and says when the filter lets nothing through", async () => {
    getTasks.mockImplementation(async (q: TaskQuery = {}) =>
      q.status === "failed" ? answer([], 0) : { ...answer([`at-${q.offset}`], 80), limit: q.limit ?? 0 },
    );
    renderPage(<TaskList />, "/tasks?status=failed&page=3");
    await screen.findByText("没有符合筛选条件的任务");
    expect(getTasks).toHaveBeenCalledWith({ status: "failed", limit: 25, offset: 50 });
    expect(screen.queryByText("暂无任务")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "清除筛选" }));
    await screen.findByText("prompt at-0");
    expect(location()).toBe("/tasks");
  });

  it("shows no pager when the total fits one page, and the empty card when there is nothing", async () => {
    getTasks.mockResolvedValueOnce(answer(["a"], 25));
    renderPage(<TaskList />);
    await screen.findByText("prompt a");
    expect(screen.queryByRole("button", { name: "下一页" })).toBeNull();
    cleanup();

    getTasks.mockResolvedValueOnce(answer([]));
    renderPage(<TaskList />);
    await screen.findByText("暂无任务");
    expect(screen.getByRole("link", { name: "创建第一个任务" }).getAttribute("href")).toBe("/create");
  });

  it("clears all after confirming with the filtered total, then fetches again", async () => {
    getTasks.mockResolvedValue(answer(["a", "b", "c"]));
    const deleteAll = vi.spyOn(api, "deleteAllTasks").mockResolvedValue({ success: true, count: 7 });
    renderPage(<TaskList />);
    await screen.findByText("prompt a");

    fireEvent.click(screen.getByRole("button", { name: "清空历史" }));
    // The dialog loads on first use, which a busy machine may take a while to do.
    await screen.findByText("确认清空所有历史？", undefined, { timeout: 10_000 });
    expect(screen.getByText("此操作将删除所有任务记录（共 3 条），且无法撤销。")).toBeTruthy();
    fireEvent.click(await screen.findByRole("button", { name: "确认删除" }));
    await waitFor(() => expect(deleteAll).toHaveBeenCalledTimes(1));
    await waitFor(() => expect(getTasks.mock.calls.length).toBeGreaterThan(1));
  });
});
