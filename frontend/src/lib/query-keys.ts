import type { TaskQuery } from "./types";

export const statsKeys = {
  all: ["stats"] as const,
  byProvider: (provider?: string) => [...statsKeys.all, provider ?? ""] as const,
};

export const taskKeys = {
  all: ["tasks"] as const,
  lists: () => [...taskKeys.all, "list"] as const,
  list: (q: TaskQuery) => [...taskKeys.lists(), q] as const,
  details: () => [...taskKeys.all, "detail"] as const,
  detail: (id: string) => [...taskKeys.details(), id] as const,
  galleries: () => [...taskKeys.all, "gallery"] as const,
};

export const settingsKeys = {
  all: ["settings"] as const,
  current: () => [...settingsKeys.all, "current"] as const,
  defaults: () => [...settingsKeys.all, "defaults"] as const,
  webhookResults: () => [...settingsKeys.all, "webhook-results"] as const,
};

export const providerKeys = {
  all: ["providers"] as const,
  config: () => [...providerKeys.all, "config"] as const,
};

export const estimateKeys = {
  all: ["estimates"] as const,
};

export const libraryKeys = {
  all: ["library"] as const,
  gallery: (q: TaskQuery) => [...taskKeys.galleries(), q] as const,
  tags: () => [...libraryKeys.all, "tags"] as const,
  storage: () => [...libraryKeys.all, "storage"] as const,
};

export const costKeys = {
  all: ["costs"] as const,
  settings: () => [...costKeys.all, "settings"] as const,
  spend: () => [...costKeys.all, "spend"] as const,
  estimate: (rows: unknown) => [...costKeys.all, "estimate", rows] as const,
};

export const queueKeys = {
  all: ["queue"] as const,
};
