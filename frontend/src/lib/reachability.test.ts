import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ReachabilityMonitor, retryDelay, useReachability } from "./reachability";

describe("ReachabilityMonitor", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    useReachability.setState({ reachable: true, retryAt: null, checking: false });
  });
  afterEach(() => vi.useRealTimers());

  it("counts the program unreachable only when /healthz fails too, retries on a schedule and tells when it is back", async () => {
    const answers = [true, false, false, true];
    const probe = vi.fn(async () => answers.shift()!);
    const monitor = new ReachabilityMonitor(probe);
    const recovered = vi.fn();
    monitor.onRecovered(recovered);

    await monitor.suspect(); // a dropped socket, but the program answers
    expect(useReachability.getState().reachable).toBe(true);

    await monitor.suspect();
    expect(useReachability.getState()).toMatchObject({ reachable: false, retryAt: Date.now() + retryDelay(0) });
    await monitor.suspect(); // more failures while a check is scheduled ask nothing more
    expect(probe).toHaveBeenCalledTimes(2);

    await vi.advanceTimersByTimeAsync(retryDelay(0));
    expect(probe).toHaveBeenCalledTimes(3);
    expect(useReachability.getState().retryAt).toBe(Date.now() + retryDelay(1));
    expect(recovered).not.toHaveBeenCalled();

    await monitor.retryNow();
    expect(useReachability.getState()).toMatchObject({ reachable: true, retryAt: null });
    expect(recovered).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(probe).toHaveBeenCalledTimes(4);
  });

  it("ends an unreachable spell when a request gets through", async () => {
    const monitor = new ReachabilityMonitor(async () => false);
    const recovered = vi.fn();
    monitor.onRecovered(recovered);
    await monitor.suspect();
    monitor.confirm();
    expect(useReachability.getState().reachable).toBe(true);
    expect(recovered).toHaveBeenCalledTimes(1);
  });

  it("waits a little longer each time, never more than 5 s", () => {
    expect([0, 1, 2, 3, 9].map(retryDelay)).toEqual([1000, 2000, 3000, 5000, 5000]);
  });
});
