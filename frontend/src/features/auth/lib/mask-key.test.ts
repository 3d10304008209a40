import { describe, expect, it } from "vitest";
import { acceptsHiddenEdit, maskKey } from "./mask-key";

const key = (n: number) => Array.from({ length: n }, (_, i) => "abcdefghijklmnopqrstuvwxyz0123456789ABCD"[i]).join("");

describe("maskKey", () => {
  it.each([
    [1, "****"],
    [12, "****"],
    [13, "abcdefgh*jklm"],
    [20, "abcdefgh" + "*".repeat(8) + "qrst"],
    [33, "abcdefgh" + "*".repeat(20) + "3456"],
    [40, "abcdefgh" + "*".repeat(20) + "ABCD"],
  ])("a key of %i characters shows %s", (n, masked) => {
    expect(maskKey(key(n))).toBe(masked);
  });
});

describe("acceptsHiddenEdit", () => {
  it.each([
    ["", "a", false, true],
    ["a", "****b", false, false],
    ["secret-key-123", "", false, true],
    ["secret-key-123", "pasted-new-key", false, true],
    ["secret-key-123", "secr*t", true, true],
  ])("current %j, next %j, shown %s → %s", (current, next, shown, ok) => {
    expect(acceptsHiddenEdit(current, next, shown)).toBe(ok);
  });
});
