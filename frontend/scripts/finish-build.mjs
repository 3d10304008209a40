// Moves the pre-rendered client build to its destination (REELVANE_PAGES_OUT, else dist/),
// gives the not-found page the file name static servers look for, puts each page's stylesheet into
// the page, and lets every page start its scripts only once it has been drawn.
import { cpSync, existsSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { deferScripts } from "./defer-scripts.mjs";
import { inlineStyles } from "./inline-styles.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const client = path.join(root, ".rr-build", "client");
const out = path.resolve(root, process.env.REELVANE_PAGES_OUT || "dist");

rmSync(out, { recursive: true, force: true });
cpSync(client, out, { recursive: true });
const notFoundDir = path.join(out, "404");
if (existsSync(path.join(notFoundDir, "index.html"))) {
  renameSync(path.join(notFoundDir, "index.html"), path.join(out, "404.html"));
  rmSync(notFoundDir, { recursive: true, force: true });
}
// Every page links the same stylesheet: read it once.
const styles = new Map();
const readStyle = (href) => {
  if (!styles.has(href)) {
    const at = path.join(out, href);
    styles.set(href, href.startsWith("/assets/") && existsSync(at) ? readFileSync(at, "utf8") : undefined);
  }
  return styles.get(href);
};
for (const file of readdirSync(out, { recursive: true, encoding: "utf8" })) {
  if (!file.endsWith(".html")) continue;
  const at = path.join(out, file);
  writeFileSync(at, deferScripts(inlineStyles(readFileSync(at, "utf8"), readStyle)));
}
rmSync(path.join(root, ".rr-build"), { recursive: true, force: true });
console.log(`pages written to ${out}`);
