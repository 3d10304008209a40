import { describe, expect, it } from "vitest";
import { toggleEvent, webhookProblem } from "./webhooks";

describe("webhook addresses", () => {
  it.each([
    ["https://ntfy.example.com/reelvane", null],
    ["  http://127.0.0.1:9000/hook ", null],
    ["", "empty"],
    ["   ", "empty"],
    ["ftp://example.com/x", "scheme"],
    ["example.com/hook", "scheme"],
    ["https://", "scheme"],
    [`https://example.com/${"a".repeat(2048)}`, "tooLong"],
  ])("%s → %s", (url, problem) => {
    expect(webhookProblem(url)).toBe(problem);
  });
});

describe("webhook events", () => {
  it("keeps the editor's order and no duplicates", () => {
    expect(toggleEvent(["queue_paused"], "task_completed", true)).toEqual(["task_completed", "queue_paused"]);
    expect(toggleEvent(["task_completed", "task_failed"], "task_completed", true)).toEqual([
      "task_completed",
      "task_failed",
    ]);
    expect(toggleEvent(["task_completed", "task_failed"], "task_completed", false)).toEqual(["task_failed"]);
  });
});
