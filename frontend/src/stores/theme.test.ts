import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { themeScript } from "@/lib/theme-script";
import { initialTheme, nextTheme, readStoredTheme, resolveTheme, themeTitleKey, type Theme } from "./theme";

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

describe("theme toggle: title against what a press does", () => {
  afterEach(() => vi.unstubAllGlobals());

  // Starts the document as the window would: the start-up step, then the toggle's own reading.
  function start(stored: string | null, systemDark: boolean) {
    localStorage.clear();
    if (stored !== null) localStorage.setItem("theme", stored);
    vi.stubGlobal("matchMedia", (q: string) => ({ matches: q.includes("dark") ? systemDark : !systemDark }));
    document.documentElement.className = "";
    new Function(themeScript)();
    const shown = document.documentElement.classList.contains("light") ? "light" : "dark";
    const theme: Theme = initialTheme(shown);
    const afterPress = resolveTheme(nextTheme(theme), systemDark);
    return { shown, theme, title: themeTitleKey(theme, systemDark), afterPress };
  }

  it.each([
    // stored, dark system, shown, toggle's theme, title, shown after a press
    [null, false, "light", "light", "system", "light"],
    [null, true, "dark", "dark", "toLight", "light"],
    ["light", false, "light", "light", "system", "light"],
    ["light", true, "light", "light", "toDark", "dark"],
    ["dark", false, "dark", "dark", "toLight", "light"],
    ["dark", true, "dark", "dark", "toLight", "light"],
    ["system", false, "light", "system", "system", "dark"],
    ["system", true, "dark", "system", "system", "dark"],
  ] as const)("stored %s, dark system %s", (stored, systemDark, shown, theme, title, afterPress) => {
    const view = start(stored, systemDark);
    expect(view).toEqual({ shown, theme, title, afterPress });
    // A title that promises a switch is kept by the press.
    if (view.title === "toLight") expect([view.shown, view.afterPress]).toEqual(["dark", "light"]);
    if (view.title === "toDark") expect([view.shown, view.afterPress]).toEqual(["light", "dark"]);
  });
});
