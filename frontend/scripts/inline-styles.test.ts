import { describe, expect, it } from "vitest";
import { inlineStyles } from "./inline-styles.mjs";

const sheets: Record<string, string> = {
  "/assets/root.css": 'body{color:red}.a>.b{content:"$&"}',
  "/assets/odd.css": 'a::after{content:"</style>"}',
};
const read = (href: string) => sheets[href];

describe("inlineStyles", () => {
  it("puts the rules in the page and keeps a link that matches no medium", () => {
    const out = inlineStyles('<head><link rel="stylesheet" href="/assets/root.css"/></head>', read);
    expect(out).toBe(
      '<head><style>body{color:red}.a>.b{content:"$&"}</style>' +
        '<link rel="stylesheet" href="/assets/root.css" media="not all"/></head>',
    );
  });

  it("leaves a sheet linked when it cannot be read or would end the style element early", () => {
    for (const href of ["/assets/missing.css", "/assets/odd.css"]) {
      const page = `<head><link rel="stylesheet" href="${href}"/></head>`;
      expect(inlineStyles(page, read)).toBe(page);
    }
  });

  it("applies the rules in a document, with the link left inert", () => {
    document.head.innerHTML = inlineStyles('<link rel="stylesheet" href="/assets/root.css"/>', read);
    expect(document.head.querySelector("style")!.textContent).toBe(sheets["/assets/root.css"]);
    expect(document.head.querySelector("link")!.getAttribute("media")).toBe("not all");
    document.head.innerHTML = "";
  });
});
