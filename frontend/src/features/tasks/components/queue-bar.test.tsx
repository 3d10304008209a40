import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { QueueState } from "@/lib/types";
import { renderPage } from "../testing/render";
import { QueueBar } from "./queue-bar";

const IDLE: QueueState = { paused: false, pausedProviders: [], queued: 0, sending: 0, etaSeconds: null };

/** The program's side: the queue state and the failed count given, every call recorded. */
function stubProgram(state: QueueState, failed = 0) {
  const calls: { key: string; body?: unknown }[] = [];
  vi.stubGlobal("fetch", async (url: string, init?: RequestInit) => {
    const key = `${init?.method ?? "GET"} ${url}`;
    calls.push({ key, body: init?.body ? JSON.parse(String(init.body)) : undefined });
    const body =
      key === "GET /api/queue"
        ? state
        : key === "GET /api/stats"
          ? { total: 9, failed }
          : key === "POST /api/tasks/retry-failed"
            ? { count: failed }
            : key === "GET /api/providers/config"
              ? undefined
              : { success: true };
    return body === undefined
      ? new Response("{}", { status: 500 })
      : new Response(JSON.stringify(body), { status: 200 });
  });
  return calls;
}

const sent = (calls: { key: string; body?: unknown }[]) => calls.filter((c) => c.key.startsWith("POST"));

describe("QueueBar", () => {
  beforeEach(() => vi.spyOn(console, "warn").mockImplementation(() => {}));
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("stays away while nothing waits, nothing is held and nothing failed", async () => {
    const calls = stubProgram(IDLE);
    renderPage(<QueueBar />);
    await waitFor(() => expect(calls.some((c) => c.key === "GET /api/queue")).toBe(true));
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.queryByTestId("queue-bar")).toBeNull();
  });

  it("shows the counts and the ETA, pauses the whole queue or one channel, and resumes a paused one", async () => {
    const calls = stubProgram({ ...IDLE, queued: 12, sending: 4, etaSeconds: 600, pausedProviders: ["veo3m"] });
    renderPage(<QueueBar />);
    const bar = await screen.findByTestId("queue-bar");
    expect(within(bar).getByTestId("queue-queued").textContent).toBe("排队中12");
    expect(within(bar).getByTestId("queue-sending").textContent).toBe("发送中4");
    expect(within(bar).getByTestId("queue-eta").textContent).toBe("预计约 10 分钟后全部完成");
    expect(within(bar).getByText("已暂停：Veo 3.1 (M渠道)")).toBeTruthy();
    expect(within(bar).queryByRole("button", { name: "重试全部失败" })).toBeNull();

    fireEvent.click(within(bar).getByRole("button", { name: "暂停队列" }));
    await waitFor(() => expect(sent(calls)).toEqual([{ key: "POST /api/queue/pause", body: undefined }]));

    const menu = () => within(bar).getByRole("button", { name: "按渠道暂停或继续" });
    await waitFor(() => expect(menu().hasAttribute("disabled")).toBe(false));
    fireEvent.click(menu());
    fireEvent.click(await screen.findByRole("button", { name: "暂停 Sora 2.0 (M渠道)" }));
    await waitFor(() => expect(sent(calls)).toHaveLength(2));
    await waitFor(() => expect(menu().hasAttribute("disabled")).toBe(false));
    fireEvent.click(menu());
    fireEvent.click(await screen.findByRole("button", { name: "继续 Veo 3.1 (M渠道)" }));
    await waitFor(() => expect(sent(calls)).toHaveLength(3));
    expect(sent(calls).slice(1)).toEqual([
      { key: "POST /api/queue/pause", body: { provider: "sora2m" } },
      { key: "POST /api/queue/resume", body: { provider: "veo3m" } },
    ]);
  });

  it("offers 继续 for a paused queue, and retries all failed only after a question naming the count", async () => {
    const calls = stubProgram({ ...IDLE, paused: true }, 7);
    renderPage(<QueueBar />);
    const bar = await screen.findByTestId("queue-bar");
    expect(within(bar).getByText("已暂停")).toBeTruthy();
    fireEvent.click(await within(bar).findByRole("button", { name: "重试全部失败" }));
    const question = await screen.findByRole("alertdialog", {}, { timeout: 10_000 });
    expect(within(question).getByText("将把 7 个失败的任务按原参数重新加入队列。")).toBeTruthy();
    expect(sent(calls)).toEqual([]);
    fireEvent.click(within(question).getByRole("button", { name: "重试 7 个任务" }));
    await waitFor(() => expect(sent(calls)).toEqual([{ key: "POST /api/tasks/retry-failed", body: undefined }]));

    fireEvent.click(within(bar).getByRole("button", { name: "继续" }));
    await waitFor(() => expect(sent(calls).at(-1)).toEqual({ key: "POST /api/queue/resume", body: undefined }));
  });
});
