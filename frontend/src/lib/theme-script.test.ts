import { afterEach, describe, expect, it, vi } from "vitest";
import { themeScript } from "./theme-script";

function run(stored: string | null, systemDark: boolean, storageFails = false) {
  localStorage.clear();
  if (stored !== null) localStorage.setItem("theme", stored);
  if (storageFails) {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
  }
  vi.stubGlobal("matchMedia", (q: string) => ({ matches: q.includes("dark") ? systemDark : !systemDark }));
  const root = document.documentElement;
  root.className = "";
  root.style.colorScheme = "";
  new Function(themeScript)();
  return [root.className, root.style.colorScheme];
}

describe("start-up theme step", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["light", true, ["light", "light"]],
    ["dark", false, ["dark", "dark"]],
    ["system", false, ["light", "light"]],
    ["system", true, ["dark", "dark"]],
    [null, false, ["light", "light"]],
    ["purple", true, ["dark", "dark"]],
    ["purple", false, ["light", "light"]],
  ])("stored %s with a dark system %s gives %j", (stored, systemDark, expected) => {
    expect(run(stored, systemDark)).toEqual(expected);
  });

  it("falls back to dark when storage cannot be read", () => {
    expect(run("light", false, true)).toEqual(["dark", "dark"]);
  });
});
