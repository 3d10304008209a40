import { afterEach, describe, expect, it, vi } from "vitest";
import { languageScript } from "./language-script";

function run(stored: string | null) {
  localStorage.clear();
  if (stored !== null) localStorage.setItem("reelvane-language", stored);
  const root = document.documentElement;
  root.lang = "zh-CN";
  delete root.dataset.languagePending;
  new Function(languageScript)();
  return [root.lang, "languagePending" in root.dataset];
}

describe("start-up language step", () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ["en", ["en", true]],
    ["zh-CN", ["zh-CN", false]],
    [null, ["zh-CN", false]],
    ["fr", ["zh-CN", false]],
  ])("stored %s gives %j", (stored, expected) => {
    expect(run(stored)).toEqual(expected);
  });

  it("never keeps the page hidden longer than 3 s", () => {
    vi.useFakeTimers();
    run("en");
    vi.advanceTimersByTime(3000);
    expect("languagePending" in document.documentElement.dataset).toBe(false);
  });
});
