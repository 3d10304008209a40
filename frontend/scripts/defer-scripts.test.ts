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
    expect(out).not.toContain("modulepreload\" href");
    expect(out).not.toContain('type="module" async');
    expect(out).toContain('<link rel="stylesheet" href="/assets/root.css"/>');
    expect(out).toContain("<main>内容</main>");
    expect(out).toContain("<script>window.__after = 1;</script>");
    // The module text travels inside a classic script: no "</script" may end it early.
    const starter = out.slice(out.indexOf("<script>(function"), out.indexOf("<script>window.__after"));
    expect(starter.match(/<\/script/gi)).toHaveLength(1);
  });

  it("puts them back after the first frame, once, with the module text unchanged", () => {
    vi.useFakeTimers();
    const out = deferScripts(page);
    const code = out.slice(out.indexOf("<script>(function") + 8, out.indexOf("</script>", out.indexOf("<script>(function")));
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
    new Function(code)();
    expect(document.querySelectorAll("script[type=module]")).toHaveLength(0);
    frames.forEach((cb) => cb(0));
    vi.advanceTimersByTime(0);
    const modules = document.querySelectorAll("script[type=module]");
    expect(modules).toHaveLength(1);
    expect(modules[0]!.textContent).toBe('import "/assets/a.js";\nwindow.__x = "<\\/script> <!--";');
    expect([...document.querySelectorAll("link[rel=modulepreload]")].map((l) => l.getAttribute("href"))).toEqual([
      "/assets/a.js",
      "/assets/b.js",
    ]);
    vi.advanceTimersByTime(600); // the fallback timer finds it done
    expect(document.querySelectorAll("script[type=module]")).toHaveLength(1);
    vi.unstubAllGlobals();
  });

  it("leaves a page without a module script as it is", () => {
    expect(deferScripts("<html><body>x</body></html>")).toBe("<html><body>x</body></html>");
  });
});
