import { defineConfig } from "vite";
import { apiProxy } from "./vite.proxy";

// Serves a finished build as static files, the way the program does.
export default defineConfig({
  appType: "mpa",
  build: { outDir: process.env.REELVANE_PAGES_OUT || "dist" },
  preview: { proxy: apiProxy() },
});
