import { describe, expect, it } from "vitest";
import type { QueueState } from "@/lib/types";
import { withPause } from "../api/queue";
import { budgetHeld, queueEta, showQueueBar } from "./queue-view";

const idle: QueueState = { paused: false, pausedProviders: [], queued: 0, sending: 0, etaSeconds: null };

describe("queue bar", () => {
  it.each([
    ["an idle queue without failures", idle, 0, false],
    ["a state not read yet", undefined, 0, false],
    ["tasks waiting", { ...idle, queued: 3 }, 0, true],
    ["the last task being sent", { ...idle, sending: 1 }, 0, true],
    ["a paused, empty queue", { ...idle, paused: true }, 0, true],
    ["one provider paused", { ...idle, pausedProviders: ["veo3m"] }, 0, true],
    ["a null provider list", { ...idle, pausedProviders: null }, 0, false],
    ["failed tasks to retry", idle, 2, true],
  ])("with %s shows: %s", (_, state, failed, shown) => {
    expect(showQueueBar(state, failed)).toBe(shown);
  });

  it.each([
    [null, undefined],
    [-5, undefined],
    [30, "预计不到 1 分钟后全部完成"],
    [90, "预计约 2 分钟后全部完成"],
    [3 * 3600, "预计约 3 小时后全部完成"],
  ])("ETA of %s seconds reads %s", (seconds, text) => {
    expect(queueEta(seconds)).toBe(text);
  });

  it("shows a pause at once: the whole queue, or one provider added or taken away", () => {
    expect(withPause(idle, { pause: true })).toMatchObject({ paused: true, pausedProviders: [] });
    const one = withPause(idle, { pause: true, provider: "veo3m" });
    expect(one).toMatchObject({ paused: false, pausedProviders: ["veo3m"] });
    expect(
      withPause(withPause(one, { pause: true, provider: "veo3m" }), { pause: false, provider: "veo3m" })
        .pausedProviders,
    ).toEqual([]);
  });

  it("tells the budget's hold from a user's, and a user's pause or resume replaces it at once", () => {
    const budget: QueueState = { ...idle, paused: true, pauseReason: "budget" };
    expect(budgetHeld(budget)).toBe(true);
    expect(budgetHeld({ ...budget, paused: false })).toBe(false);
    expect(budgetHeld(withPause(budget, { pause: false }))).toBe(false);
    expect(budgetHeld(withPause(withPause(budget, { pause: false }), { pause: true }))).toBe(false);
    // A channel paused meanwhile leaves the budget's hold as it is.
    expect(budgetHeld(withPause(budget, { pause: true, provider: "veo3m" }))).toBe(true);
  });
});
