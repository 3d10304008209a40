import { describe, expect, it } from "vitest";
import { NoticeLimiter, type NoticeEvent } from "./notice-limiter";

const done = (taskId: string): NoticeEvent => ({ kind: "completed", taskId });
const failed = (taskId: string, error?: string): NoticeEvent => ({ kind: "failed", taskId, error });
const batch = (completed: number, failedCount: number, cancelled = 0): NoticeEvent => ({
  kind: "batch",
  completed,
  failed: failedCount,
  cancelled,
});

/** At `ms` an event arrives, or (without one) the limiter's timer fires. */
type Step = [ms: number, event?: NoticeEvent];
type Shown = [ms: number, body: string, taskId: string];

function run(steps: Step[]): Shown[] {
  const limiter = new NoticeLimiter(1000);
  const shown: Shown[] = [];
  const ids = new Set<string>();
  for (const [ms, event] of steps) {
    const notice = event ? limiter.push(event, ms) : limiter.flush(ms);
    if (!notice) continue;
    expect(notice.title).toBe("Reelvane");
    ids.add(notice.id);
    shown.push([ms, notice.body, notice.taskId]);
  }
  expect(ids.size).toBe(shown.length);
  return shown;
}

const burst: Step[] = [...Array.from({ length: 12 }, (_, i): Step => [10 * i, done(`t${i}`)]), [999], [1000], [1001]];

describe("NoticeLimiter", () => {
  it.each<[string, Step[], Shown[]]>([
    ["a lone completion names its task", [[0, done("a")]], [[0, "任务已完成", "a"]]],
    ["a lone failure gives the reason", [[0, failed("a", "内容违规")]], [[0, "任务失败：内容违规", "a"]]],
    [
      "events a second apart each show at once",
      [
        [0, done("a")],
        [1000, failed("b")],
        [2500, done("c")],
      ],
      [
        [0, "任务已完成", "a"],
        [1000, "任务失败", "b"],
        [2500, "任务已完成", "c"],
      ],
    ],
    [
      "a burst: the first at once, the other eleven as one summary when the second ends",
      burst,
      [
        [0, "任务已完成", "t0"],
        [1000, "11 个任务已完成", ""],
      ],
    ],
    [
      "mixed kinds: one line each",
      [
        [0, done("a")],
        [100, done("b")],
        [200, failed("c")],
        [300, failed("d")],
        [400, failed("e")],
        [500, batch(2, 3)],
        [1000],
      ],
      [
        [0, "任务已完成", "a"],
        [1000, "1 个任务已完成\n3 个任务失败\n批量任务已结束：2 个完成，3 个失败", ""],
      ],
    ],
    [
      "a batch end with cancelled tasks",
      [[0, batch(18, 2, 1)]],
      [[0, "批量任务已结束：18 个完成，2 个失败，1 个已取消", ""]],
    ],
    [
      "an event while others wait joins them even after the second",
      [[0, done("a")], [500, done("b")], [1500, done("c")], [1500]],
      [
        [0, "任务已完成", "a"],
        [1500, "2 个任务已完成", ""],
      ],
    ],
    [
      "after a summary the next second is counted from it",
      [[0, done("a")], [100, done("b")], [1000], [1500, done("c")], [2000]],
      [
        [0, "任务已完成", "a"],
        [1000, "任务已完成", "b"],
        [2000, "任务已完成", "c"],
      ],
    ],
  ])("%s", (_name, steps, want) => {
    expect(run(steps)).toEqual(want);
  });

  it("tells when the waiting events may come out", () => {
    const limiter = new NoticeLimiter(1000);
    expect(limiter.due()).toBeNull();
    expect(limiter.push(done("a"), 0)).not.toBeNull();
    expect(limiter.due()).toBeNull();
    expect(limiter.push(done("b"), 200)).toBeNull();
    expect(limiter.due()).toBe(1000);
    expect(limiter.flush(999)).toBeNull();
    expect(limiter.flush(1000)).not.toBeNull();
    expect(limiter.flush(5000)).toBeNull();
  });
});
