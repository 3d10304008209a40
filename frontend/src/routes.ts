import { type RouteConfig, index, route } from "@react-router/dev/routes";

export default [
  index("routes/home.tsx"),
  route("create", "routes/create.tsx"),
  route("batch", "routes/batch.tsx"),
  route("tasks", "routes/tasks.tsx"),
  route("gallery", "routes/gallery.tsx"),
  route("preferences", "routes/preferences.tsx"),
  route("api-docs", "routes/api-docs.tsx"),
  route("*", "routes/not-found.tsx"),
] satisfies RouteConfig;
