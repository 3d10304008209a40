import { describe, expect, it } from "vitest";
import { acceptsMaskedEdit, keyProblem, maskKey } from "./mask-key";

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

describe("acceptsMaskedEdit", () => {
  it.each([
    ["abcdefgh****wxy", false],
    ["****b", false],
    ["", true],
    ["pasted-new-key", true],
  ])("%j → %s", (next, ok) => {
    expect(acceptsMaskedEdit(next)).toBe(ok);
  });
});

describe("keyProblem", () => {
  it.each([
    ["", "empty"],
    ["m", "tooShort"],
    ["界", "tooShort"],
    ["ab", undefined],
    ["my-secret-key-42", undefined],
  ])("%j → %s", (k, problem) => {
    expect(keyProblem(k)).toBe(problem);
  });
});
