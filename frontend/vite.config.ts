import { reactRouter } from "@react-router/dev/vite";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vite";
import path from "node:path";

const target = `http://127.0.0.1:${process.env.REELVANE_PORT || 8080}`;
const proxied = ["/api", "/settings", "/system", "/videos", "/images", "/healthz"];

export default defineConfig({
  plugins: [tailwindcss(), reactRouter()],
  resolve: { alias: { "@": path.resolve(import.meta.dirname, "src") } },
  build: { assetsDir: "assets" },
  server: {
    proxy: {
      ...Object.fromEntries(proxied.map((p) => [p, { target, changeOrigin: false }])),
      "/ws": { target, ws: true },
    },
  },
});
