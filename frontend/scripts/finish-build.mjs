// Moves the pre-rendered client build to its destination (REELVANE_PAGES_OUT, else dist/)
// and gives the not-found page the file name static servers look for.
import { cpSync, existsSync, renameSync, rmSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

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
rmSync(path.join(root, ".rr-build"), { recursive: true, force: true });
console.log(`pages written to ${out}`);
