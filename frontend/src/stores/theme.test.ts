import { beforeEach, describe, expect, it } from "vitest";
import { nextTheme, readStoredTheme } from "./theme";

describe("theme", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    [null, "dark"],
    ["light", "light"],
    ["system", "system"],
    ["blue", "dark"],
    ['"light"', "dark"],
  ])("stored %s reads as %s", (stored, theme) => {
    if (stored !== null) localStorage.setItem("theme", stored);
    expect(readStoredTheme()).toBe(theme);
  });

  it("cycles dark → light → system → dark, anything else → dark", () => {
    expect([nextTheme("dark"), nextTheme("light"), nextTheme("system"), nextTheme("??")]).toEqual([
      "light",
      "system",
      "dark",
      "dark",
    ]);
  });
});
