import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import { api } from "@/lib/api";
import { AUTH_STORAGE_KEY } from "@/lib/storage";
import type { ListResult, TaskQuery } from "@/lib/types";
import { SEARCH_DEBOUNCE_MS } from "@/hooks/use-search-term";
import { renderPage, sampleTask } from "../testing/render";
import { TaskList } from "./task-list";

const PROMPTS = ["夕阳下的海边", "城市夜景霓虹灯", "海边的城市夜景"];

// A server that searches the prompts like the real one.
function fakeList(q: TaskQuery = {}): ListResult {
  const found = PROMPTS.filter((p) => !q.q || p.includes(q.q));
  return {
    items: found.map((prompt, i) =>
      sampleTask({ id: `t${i}`, prompt, createdAt: new Date(2025, 0, 1 + i).toISOString() }),
    ),
    total: found.length * 20,
    limit: q.limit ?? 25,
    offset: q.offset ?? 0,
  };
}

const location = () => screen.getByTestId("location").textContent ?? "";
const box = () => screen.getByRole("searchbox", { name: "搜索提示词" }) as HTMLInputElement;
const searchedTerms = (spy: MockInstance<typeof api.getTasks>) => spy.mock.calls.map(([q]) => q?.q);

describe("the tasks page search box", () => {
  let getTasks: MockInstance<typeof api.getTasks>;

  beforeEach(() => {
    getTasks = vi.spyOn(api, "getTasks").mockImplementation(async (q) => fakeList(q));
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    localStorage.clear();
  });

  it("settles into ?q= after a pause in typing, once, and starts again at page 1", { timeout: 20_000 }, async () => {
    renderPage(<TaskList />);
    await screen.findByText("夕阳下的海边");
    fireEvent.click(screen.getByRole("button", { name: "2" }));
    await waitFor(() => expect(getTasks).toHaveBeenLastCalledWith(expect.objectContaining({ offset: 25 })));

    const typedAt = Date.now();
    fireEvent.change(box(), { target: { value: "城" } });
    fireEvent.change(box(), { target: { value: "城市" } });
    fireEvent.change(box(), { target: { value: "城市夜景 " } });
    expect(location()).toBe("/tasks?page=2");
    await waitFor(() => expect(location()).toBe(`/tasks?q=${encodeURIComponent("城市夜景")}`));
    expect(Date.now() - typedAt).toBeGreaterThanOrEqual(SEARCH_DEBOUNCE_MS - 20);
    // The previous page stays shown until the search's answer replaces it.
    await waitFor(() => expect(screen.queryByText("夕阳下的海边")).toBeNull());
    expect(screen.getByText("城市夜景霓虹灯")).toBeTruthy();
    expect(searchedTerms(getTasks).filter(Boolean)).toEqual(["城市夜景"]);
    expect(getTasks).toHaveBeenLastCalledWith({ status: undefined, q: "城市夜景", limit: 25, offset: 0 });
  });

  it("starts from the address, combines with the status filter, and clears", async () => {
    renderPage(<TaskList />, "/tasks?q=%E6%B5%B7%E8%BE%B9");
    expect(box().value).toBe("海边");
    await screen.findByText("海边的城市夜景");
    expect(getTasks).toHaveBeenCalledWith({ status: undefined, q: "海边", limit: 25, offset: 0 });

    fireEvent.change(screen.getByRole("combobox", { name: "状态筛选" }), { target: { value: "failed" } });
    await waitFor(() =>
      expect(getTasks).toHaveBeenLastCalledWith({ status: "failed", q: "海边", limit: 25, offset: 0 }),
    );

    fireEvent.click(screen.getByRole("button", { name: "清除搜索" }));
    expect(box().value).toBe("");
    await waitFor(() => expect(location()).toBe("/tasks?status=failed"));
    await waitFor(() =>
      expect(getTasks).toHaveBeenLastCalledWith({ status: "failed", q: undefined, limit: 25, offset: 0 }),
    );
  });

  it("names the term when nothing matches, and shows the server's refusal", async () => {
    renderPage(<TaskList />, "/tasks?q=%22%25_OR");
    await screen.findByText('没有找到提示词包含“"%_OR”的任务');
    fireEvent.click(screen.getByRole("button", { name: "显示全部任务" }));
    await screen.findByText("夕阳下的海边");
    cleanup();

    getTasks.mockRejectedValue(new Error("搜索关键词过长，最多 500 个字符"));
    renderPage(<TaskList />, `/tasks?q=${"长".repeat(501)}`);
    expect((await screen.findByRole("alert")).textContent).toBe("搜索关键词过长，最多 500 个字符");
  });

  it("offers the report of the current filter as a link carrying the key", async () => {
    localStorage.setItem(AUTH_STORAGE_KEY, JSON.stringify({ state: { apiKey: "k 1" } }));
    renderPage(<TaskList />, "/tasks?q=%E6%B5%B7%E8%BE%B9");
    await screen.findByText("海边的城市夜景");
    fireEvent.change(screen.getByRole("combobox", { name: "状态筛选" }), { target: { value: "failed" } });
    const link = screen.getByRole("link", { name: "导出 CSV" });
    const url = new URL(link.getAttribute("href") ?? "", "http://localhost");
    expect(url.pathname).toBe("/api/tasks/export.csv");
    expect(Object.fromEntries(url.searchParams)).toEqual({ status: "failed", q: "海边", api_key: "k 1" });
    expect(link.hasAttribute("download")).toBe(true);
  });
});
