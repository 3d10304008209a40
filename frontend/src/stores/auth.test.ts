import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "./auth";

const reset = () => useAuthStore.setState({ apiKey: "", isConnected: false, lastChecked: null });

describe("useAuthStore storage", () => {
  beforeEach(() => {
    localStorage.clear();
    reset();
  });

  it.each([
    ["not JSON", "{oops"],
    ["no state", '{"version":0}'],
    ["a null state", '{"state":null,"version":0}'],
    ["a key that is not text", '{"state":{"apiKey":42},"version":0}'],
    ["another version", '{"state":{"apiKey":7},"version":3}'],
  ])("restores the defaults from %s", async (_case, stored) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem("reelvane-auth", stored);
    await useAuthStore.persist.rehydrate();
    expect(useAuthStore.getState()).toMatchObject({ apiKey: "", isConnected: false, lastChecked: null });
  });

  it("restores a well-formed key and writes exactly the key back", async () => {
    localStorage.setItem("reelvane-auth", '{"state":{"apiKey":"abc"},"version":0}');
    await useAuthStore.persist.rehydrate();
    expect(useAuthStore.getState().apiKey).toBe("abc");
    useAuthStore.getState().clearApiKey();
    expect(localStorage.getItem("reelvane-auth")).toBe('{"state":{"apiKey":""},"version":0}');
  });
});

describe("connection test", () => {
  beforeEach(reset);
  afterEach(() => vi.unstubAllGlobals());

  it("sends nothing without a key", async () => {
    const fetch = vi.fn();
    vi.stubGlobal("fetch", fetch);
    await expect(useAuthStore.getState().checkConnection()).resolves.toBe(false);
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    ["a 2xx answer", async () => new Response("{}", { status: 200 }), true],
    ["a 500 answer", async () => new Response("{}", { status: 500 }), false],
    [
      "a network failure",
      async () => {
        throw new TypeError("Failed to fetch");
      },
      false,
    ],
  ])("after %s is connected=%s and stamps the time", async (_case, impl, connected) => {
    const fetch = vi.fn(impl);
    vi.stubGlobal("fetch", fetch);
    useAuthStore.setState({ apiKey: "key" });
    await expect(useAuthStore.getState().checkConnection()).resolves.toBe(connected);
    expect(fetch).toHaveBeenCalledWith(
      "/healthz",
      expect.objectContaining({ headers: expect.objectContaining({ "X-API-Key": "key" }) }),
    );
    expect(useAuthStore.getState().isConnected).toBe(connected);
    expect(useAuthStore.getState().lastChecked).toEqual(expect.any(Number));
  });
});
