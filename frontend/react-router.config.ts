import type { Config } from "@react-router/dev/config";

// Every route is written out as its own HTML file; the program serves them as static files.
export default {
  appDirectory: "src",
  buildDirectory: ".rr-build",
  ssr: false,
  prerender: ["/", "/create", "/batch", "/tasks", "/gallery", "/preferences", "/api-docs", "/404"],
} satisfies Config;
