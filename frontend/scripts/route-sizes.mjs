// Reports the gzip size of the JavaScript each pre-rendered page loads: its module preloads and
// module script, written as links and tags or, once the scripts are deferred, as the addresses the
// page's start-up script adds later.
import { readFileSync, readdirSync, statSync } from "node:fs";
import path from "node:path";
import { gzipSync } from "node:zlib";

const out = path.resolve(process.argv[2] || process.env.REELVANE_PAGES_OUT || "dist");
const pages = [];
(function walk(dir) {
  for (const name of readdirSync(dir)) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) walk(full);
    else if (name.endsWith(".html")) pages.push(full);
  }
})(out);

const gz = (file) => gzipSync(readFileSync(path.join(out, file))).length;
for (const page of pages.sort()) {
  const html = readFileSync(page, "utf8");
  const scripts = new Set([...html.matchAll(/\/assets\/[\w.-]+\.js/g)].map((m) => m[0]));
  const total = [...scripts].reduce((sum, s) => sum + gz(s), 0);
  console.log(
    `${path.relative(out, page).padEnd(24)} ${(total / 1024).toFixed(1).padStart(7)} KB gzip  (${scripts.size} files)`,
  );
}
