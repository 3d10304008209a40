import { describe, expect, it } from "vitest";
import { OutcomeWatch } from "./outcome-watch";

const update = (id: string, status: string, extra: Record<string, unknown> = {}) =>
  ["task_update", { id, status, progress: 0, downloadStatus: "pending", ...extra }] as const;

describe("OutcomeWatch", () => {
  it("makes one event of each arrival at an end", () => {
    const watch = new OutcomeWatch();
    const steps: [readonly [string, unknown], unknown][] = [
      [update("a", "submitted"), null],
      [update("a", "processing"), null],
      [update("a", "completed"), { kind: "completed", taskId: "a" }],
      [update("a", "completed", { downloadStatus: "completed" }), null],
      [update("b", "failed", { errorMessage: "内容违规" }), { kind: "failed", taskId: "b", error: "内容违规" }],
      [update("b", "pending"), null],
      [update("b", "completed"), { kind: "completed", taskId: "b" }],
      [update("c", "cancelled"), null],
      [
        ["batch_finished", { batchId: "batch-1", total: 3, completed: 1, failed: 1, cancelled: 1 }],
        { kind: "batch", completed: 1, failed: 1, cancelled: 1 },
      ],
      [["something_new", { id: "d", status: "completed" }], null],
      [["task_update", { status: "completed" }], null],
      [["task_update", null], null],
    ];
    for (const [[type, data], want] of steps) expect(watch.observe(type, data)).toEqual(want);
  });
});
