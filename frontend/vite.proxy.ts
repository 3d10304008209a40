import type { ProxyOptions } from "vite";

/** Routes of the local program that the dev and preview servers pass on to it. */
export function apiProxy(): Record<string, ProxyOptions> {
  const target = `http://127.0.0.1:${process.env.REELVANE_PORT || 8080}`;
  const routes = ["/api", "/settings", "/system", "/videos", "/images", "/healthz"];
  return {
    ...Object.fromEntries(routes.map((route) => [route, { target }])),
    "/ws": { target, ws: true },
  };
}
