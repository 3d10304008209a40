import { describe, expect, it, vi } from "vitest";
import type { BatchSubmitResult, CreateTaskRequest } from "@/lib/types";
import { INITIAL_DEFAULTS } from "./options";
import { chunk, MAX_BATCH, resultError, submitInChunks, toRequest } from "./requests";
import { newRow } from "./row";

describe("toRequest", () => {
  const base = newRow("r", "提示", INITIAL_DEFAULTS, {
    _localImage: new File(["x"], "a.png"),
    _localImagePreview: "blob:a",
  });

  it.each([
    [
      "the uploaded address first",
      { _remoteImageUrl: "https://host/a.png", imageUrls: ["https://x/b.png"] },
      ["https://host/a.png"],
    ],
    ["else the row's address", { imageUrls: ["https://x/b.png"] }, ["https://x/b.png"]],
    ["an empty list after an upload without a public copy", { _remoteImageUrl: "" }, []],
  ])("sends %s", (_, extra, imageUrls) => {
    expect(toRequest({ ...base, ...extra }).imageUrls).toEqual(imageUrls);
  });

  it("sends the task's members and nothing of the page's own", () => {
    expect(toRequest({ ...base, style: "anime", _status: "error", _error: "x" })).toEqual({
      provider: "sora2m",
      model: "sora-2",
      prompt: "提示",
      duration: 10,
      aspectRatio: "9:16",
      imageUrls: [],
      style: "anime",
      watermark: false,
    });
    expect(Object.keys(toRequest(base))).not.toContain("style");
  });
});

describe("submitInChunks", () => {
  const requests = (n: number): CreateTaskRequest[] =>
    Array.from({ length: n }, (_, i) => ({ provider: "sora2m", model: "sora-2", prompt: `p${i}` }));
  // The server's answer: success for even prompts, an error naming the prompt for odd ones.
  const answer = async (batch: CreateTaskRequest[]): Promise<BatchSubmitResult> => ({
    total: batch.length,
    successCount: 0,
    failedCount: 0,
    results: batch.map((r) => {
      const odd = Number(r.prompt.slice(1)) % 2 === 1;
      return odd ? { success: false, error: r.prompt } : { success: true, taskId: r.prompt };
    }),
  });

  it.each([
    [0, []],
    [1, [1]],
    [1000, [1000]],
    [1001, [1000, 1]],
    [2500, [1000, 1000, 500]],
  ])("%i requests go as batches of %j", (n, sizes) => {
    expect(chunk(requests(n)).map((c) => c.length)).toEqual(sizes);
    expect(MAX_BATCH).toBe(1000);
  });

  it("maps every batch's results back to the requests in order", async () => {
    const submit = vi.fn(answer);
    const sent: number[] = [];
    const outcomes = await submitInChunks(requests(2001), submit, (n) => sent.push(n));
    expect(submit.mock.calls.map(([b]) => b.length)).toEqual([1000, 1000, 1]);
    expect(sent).toEqual([1000, 2000, 2001]);
    expect(outcomes).toHaveLength(2001);
    for (const i of [0, 999, 1000, 1001, 2000]) {
      const o = outcomes[i]!;
      expect("result" in o && (o.result.taskId ?? o.result.error)).toBe(`p${i}`);
    }
  });

  it("fails only the requests of a refused batch, with its message", async () => {
    const submit = vi.fn(answer).mockRejectedValueOnce(new Error("批量任务最多 1000 个"));
    const outcomes = await submitInChunks(requests(1002), submit);
    expect(outcomes.slice(0, 1000).every((o) => "failure" in o && o.failure === "批量任务最多 1000 个")).toBe(true);
    expect(outcomes[1000]).toEqual({ result: { success: true, taskId: "p1000" } });
  });

  it("reports a missing result as a failure without a message", async () => {
    const outcomes = await submitInChunks(requests(2), async () => ({
      total: 2,
      successCount: 1,
      failedCount: 0,
      results: [{ success: true }],
    }));
    expect(outcomes[1]).toEqual({ failure: "" });
  });
});

describe("resultError", () => {
  it.each([
    [{ success: false, error: "渠道不存在" }, "渠道不存在"],
    [{ success: false, errors: ["时长无效", "比例无效"] }, "时长无效, 比例无效"],
    [{ success: false }, "提交失败"],
  ])("%j reads %s", (result, text) => {
    expect(resultError(result, "提交失败")).toBe(text);
  });
});
