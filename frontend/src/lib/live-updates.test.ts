import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LiveUpdateClient, reconnectDelay } from "./live-updates";

class FakeSocket {
  static made: FakeSocket[] = [];
  readyState = 0;
  onopen: (() => void) | null = null;
  onclose: ((e: { code: number }) => void) | null = null;
  onerror: (() => void) | null = null;
  onmessage: ((e: { data: string }) => void) | null = null;
  closedWith: [number, string] | null = null;
  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }
  open() {
    this.readyState = 1;
    this.onopen?.();
  }
  drop(code: number) {
    this.readyState = 3;
    this.onclose?.({ code });
  }
  close(code: number, reason: string) {
    this.closedWith = [code, reason];
    this.readyState = 2;
  }
}

const make = () =>
  new LiveUpdateClient(
    (url) => new FakeSocket(url) as unknown as WebSocket,
    (key) => `ws://host/ws?api_key=${encodeURIComponent(key)}`,
    () => {},
  );

describe("reconnect delays", () => {
  it("grows by half each time and stops growing at 30 s", () => {
    expect([1, 2, 3, 4, 5, 6, 7, 10].map(reconnectDelay)).toEqual([
      3000, 4500, 6750, 10125, 15187.5, 22781.25, 30000, 30000,
    ]);
  });
});

describe("LiveUpdateClient", () => {
  beforeEach(() => {
    FakeSocket.made = [];
    vi.useFakeTimers();
    vi.clearAllTimers();
    localStorage.setItem("reelvane-auth", '{"state":{"apiKey":"a b&c"},"version":0}');
  });
  afterEach(() => {
    vi.useRealTimers();
    localStorage.clear();
  });

  it("opens one socket with the encoded key for the first handler and closes it after the last", () => {
    const client = make();
    const a = vi.fn();
    const b = vi.fn();
    client.addHandler(a);
    client.addHandler(b);
    expect(FakeSocket.made.map((s) => s.url)).toEqual(["ws://host/ws?api_key=a%20b%26c"]);
    const socket = FakeSocket.made[0]!;
    socket.open();
    expect(client.isOpen).toBe(true);
    client.removeHandler(a);
    expect(socket.closedWith).toBeNull();
    client.removeHandler(b);
    expect(socket.closedWith).toEqual([1000, "Disconnecting"]);
    expect(client.isOpen).toBe(false);
  });

  it("opens nothing without a stored key", () => {
    localStorage.clear();
    make().addHandler(vi.fn());
    expect(FakeSocket.made).toHaveLength(0);
  });

  it("retries a dropped socket with growing delays, at most ten times", () => {
    const client = make();
    client.addHandler(vi.fn());
    const delays: number[] = [];
    for (let i = 0; i < 12; i++) {
      const count = FakeSocket.made.length;
      FakeSocket.made.at(-1)!.drop(1006);
      const next = vi.getTimerCount() > 0;
      if (!next) break;
      const before = Date.now();
      vi.runOnlyPendingTimers();
      delays.push(Date.now() - before);
      expect(FakeSocket.made.length).toBe(count + 1);
    }
    expect(delays).toEqual([3000, 4500, 6750, 10125, 15187.5, 22781.25, 30000, 30000, 30000, 30000].map(Math.floor));
  });

  it("does not reopen after a normal close, and a successful open resets the count", () => {
    const client = make();
    client.addHandler(vi.fn());
    FakeSocket.made[0]!.drop(1006);
    vi.advanceTimersByTime(3000);
    FakeSocket.made[1]!.open();
    FakeSocket.made[1]!.drop(1006);
    expect(vi.getTimerCount()).toBe(1);
    vi.advanceTimersByTime(2999);
    expect(FakeSocket.made).toHaveLength(2);
    vi.advanceTimersByTime(1);
    expect(FakeSocket.made).toHaveLength(3);
    FakeSocket.made[2]!.drop(1000);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("passes task updates to every handler and ignores other messages", () => {
    const client = make();
    const a = vi.fn();
    const b = vi.fn();
    client.addHandler(a);
    client.addHandler(b);
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const socket = FakeSocket.made[0]!;
    socket.onmessage?.({ data: '{"type":"task_update","data":{"id":"t1","progress":5}}' });
    socket.onmessage?.({ data: '{"type":"other","data":{}}' });
    socket.onmessage?.({ data: '{"type":"task_update"}' });
    socket.onmessage?.({ data: "not json" });
    expect(a.mock.calls).toEqual([[{ id: "t1", progress: 5 }]]);
    expect(b).toHaveBeenCalledTimes(1);
    expect(error).toHaveBeenCalledWith("解析 WebSocket 消息失败:", expect.any(SyntaxError));
  });

  it("gives message handlers every typed message and holds the socket for them too", () => {
    const client = make();
    const seen = vi.fn();
    const updates = vi.fn();
    client.addMessageHandler(seen);
    expect(FakeSocket.made).toHaveLength(1);
    client.addHandler(updates);
    const socket = FakeSocket.made[0]!;
    socket.onmessage?.({ data: '{"type":"task_update","data":{"id":"t1"}}' });
    socket.onmessage?.({ data: '{"type":"batch_finished","data":{"total":2}}' });
    expect(seen.mock.calls).toEqual([
      ["task_update", { id: "t1" }],
      ["batch_finished", { total: 2 }],
    ]);
    expect(updates).toHaveBeenCalledTimes(1);
    client.removeHandler(updates);
    expect(socket.closedWith).toBeNull();
    client.removeMessageHandler(seen);
    expect(socket.closedWith).not.toBeNull();
  });

  it("logs and schedules nothing when the socket cannot be created", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const client = new LiveUpdateClient(() => {
      throw new Error("blocked");
    });
    const timers = vi.getTimerCount();
    client.addHandler(vi.fn());
    expect(error).toHaveBeenCalledWith("WebSocket 连接失败:", expect.any(Error));
    expect(vi.getTimerCount()).toBe(timers);
  });
});
