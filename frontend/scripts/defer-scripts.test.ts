import { afterEach, describe, expect, it, vi } from "vitest";
import { deferScripts } from "./defer-scripts.mjs";

const page = [
  "<html><head>",
  '<link rel="modulepreload" href="/assets/a.js"/><link rel="modulepreload" href="/assets/b.js"/>',
  '<link rel="stylesheet" href="/assets/root.css"/>',
  "</head><body><main>内容</main>",
  '<script type="module" async="">import "/assets/a.js";\nwindow.__x = "<\\/script> <!--";</script>',
  "<script>window.__after = 1;</script>",
  "</body></html>",
].join("");

describe("deferScripts", () => {
  afterEach(() => {
    document.head.innerHTML = "";
    document.body.innerHTML = "";
    vi.useRealTimers();
  });

  it("takes the preloads and the module out of the page and leaves everything else", () => {
    const out = deferScripts(page);
    expect(out).not.toContain('modulepreload" href');
    expect(out).not.toContain('type="module" async');
    expect(out).toContain('<link rel="stylesheet" href="/assets/root.css"/>');
    expect(out).toContain("<main>内容</main>");
    expect(out).toContain("<script>window.__after = 1;</script>");
    // The module text travels inside a classic script: no "</script" may end it early.
    const starter = out.slice(out.indexOf("<script>(function"), out.indexOf("<script>window.__after"));
    expect(starter.match(/<\/script/gi)).toHaveLength(1);
  });

  const startPage = () => {
    const out = deferScripts(page);
    const at = out.indexOf("<script>(function") + 8;
    new Function(out.slice(at, out.indexOf("</script>", at)))();
  };
  const modules = () => document.querySelectorAll("script[type=module]");

  it("puts them back once the first content is on screen, once, with the module text unchanged", () => {
    vi.useFakeTimers();
    let report: (names: string[]) => void = () => {};
    let observed: unknown;
    let disconnected = false;
    class Observer {
      static supportedEntryTypes = ["paint", "longtask"];
      constructor(cb: (list: { getEntriesByName(n: string): unknown[] }, o: Observer) => void) {
        report = (names) => cb({ getEntriesByName: (n) => names.filter((x) => x === n) }, this);
      }
      observe(options: unknown) {
        observed = options;
      }
      disconnect() {
        disconnected = true;
      }
    }
    vi.stubGlobal("PerformanceObserver", Observer);
    startPage();
    expect(observed).toEqual({ type: "paint", buffered: true });
    report(["first-paint"]); // the background alone is no reason to start
    vi.advanceTimersByTime(0);
    expect(modules()).toHaveLength(0);
    report(["first-contentful-paint"]);
    vi.advanceTimersByTime(0);
    expect(disconnected).toBe(true);
    expect(modules()).toHaveLength(1);
    expect(modules()[0]!.textContent).toBe('import "/assets/a.js";\nwindow.__x = "<\\/script> <!--";');
    expect([...document.querySelectorAll("link[rel=modulepreload]")].map((l) => l.getAttribute("href"))).toEqual([
      "/assets/a.js",
      "/assets/b.js",
    ]);
    vi.advanceTimersByTime(600); // the fallback timer finds it done
    expect(modules()).toHaveLength(1);
    vi.unstubAllGlobals();
  });

  // A browser that reports paints; its observer is never made here.
  class PaintReporting {
    static supportedEntryTypes: string[] = ["paint"];
  }

  it.each([
    ["paints are not reported", undefined, false],
    ["the page is held hidden until it has started", PaintReporting, true],
  ])("starts from the first frame where %s", (_, observer, pending) => {
    vi.useFakeTimers();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("PerformanceObserver", observer);
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
    if (pending) document.documentElement.dataset.languagePending = "";
    startPage();
    expect(modules()).toHaveLength(0);
    frames.forEach((cb) => cb(0));
    vi.advanceTimersByTime(0);
    expect(modules()).toHaveLength(1);
    delete document.documentElement.dataset.languagePending;
    vi.unstubAllGlobals();
  });

  it("starts after 500 ms where no frame comes (a hidden document)", () => {
    vi.useFakeTimers();
    vi.stubGlobal("PerformanceObserver", undefined);
    vi.stubGlobal("requestAnimationFrame", () => 0);
    startPage();
    vi.advanceTimersByTime(499);
    expect(modules()).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(modules()).toHaveLength(1);
    vi.unstubAllGlobals();
  });

  it("leaves a page without a module script as it is", () => {
    expect(deferScripts("<html><body>x</body></html>")).toBe("<html><body>x</body></html>");
  });
});
