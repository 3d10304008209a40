import { t } from "@/i18n";
import { isNetworkFailure, reachability } from "./reachability";
import { readStoredApiKey } from "./storage";
import type {
  BatchSubmitResult,
  CleanupRequest,
  CleanupResult,
  CostEstimate,
  CostEstimateRow,
  CostSettings,
  CreateTaskRequest,
  Defaults,
  Estimate,
  ImageUpload,
  ListResult,
  MessageBody,
  ProviderConfig,
  QueueMove,
  QueueResult,
  QueueState,
  Settings,
  SettingsUpdate,
  Spend,
  Stats,
  Storage,
  TagCount,
  SubmitResult,
  Task,
  TaskChange,
  TaskQuery,
  WebhookResult,
  WebhookTarget,
  WebhookTestResult,
} from "./types";

// The pages are served by the program itself, so the API lives on the page's own origin.
export const API_BASE = "";

export const MAX_IMAGE_BYTES = 10 * 1024 * 1024;
const IMAGE_TYPES = ["image/jpeg", "image/png", "image/gif", "image/webp"];

/** The texts a refused call is reported with: its own word, and the prefix of a bare status. */
interface FailureTexts {
  fallback: string;
  httpPrefix: string;
}

const requestFailure = (): FailureTexts => ({ fallback: t.api.requestFailed, httpPrefix: t.api.httpPrefix });
const uploadFailure = (): FailureTexts => ({ fallback: t.api.uploadFailed, httpPrefix: t.api.uploadHttpPrefix });

interface Call {
  method?: "GET" | "POST" | "PATCH" | "DELETE";
  /** Sent as JSON. */
  json?: unknown;
  /** Sent as a multipart form, whose type the browser sets. */
  form?: FormData;
  /** The key to send in place of the stored one. */
  apiKey?: string;
  failure?: FailureTexts;
}

/** The message of an error answer: its `error` member, else a text that says what went wrong. */
async function errorText(res: Response, failure: FailureTexts): Promise<string> {
  let body: unknown;
  try {
    body = await res.json();
  } catch {
    return failure.fallback;
  }
  const error = (body as { error?: unknown } | null)?.error;
  return typeof error === "string" && error !== "" ? error : `${failure.httpPrefix}${res.status}`;
}

/**
 * fetch, telling a request that never reached the program (stopped, restarting) apart from an
 * answer with an error status: the first gets a readable message and starts the reachability
 * checks.
 */
async function send(url: string, init: RequestInit): Promise<Response> {
  let res: Response;
  try {
    res = await fetch(url, init);
  } catch (err) {
    if (!isNetworkFailure(err)) throw err;
    void reachability.suspect();
    throw new Error(t.api.unreachable);
  }
  reachability.confirm();
  return res;
}

/** Every call to the program goes through here: it adds the access key and turns refusals into errors. */
async function call(path: string, { method, json, form, apiKey, failure }: Call = {}): Promise<Response> {
  const headers: Record<string, string> = form ? {} : { "Content-Type": "application/json" };
  const key = apiKey ?? readStoredApiKey();
  if (key) headers["X-API-Key"] = key;
  const body = form ?? (json === undefined ? undefined : JSON.stringify(json));
  const res = await send(`${API_BASE}${path}`, { method, headers, body });
  if (!res.ok) throw new Error(await errorText(res, failure ?? requestFailure()));
  return res;
}

async function request<T>(path: string, options?: Call): Promise<T> {
  return (await (await call(path, options)).json()) as T;
}

/** Some answers say 200 and still refuse, with `success: false` and the reason inside. */
function accepted<T extends { success?: boolean; error?: string; errors?: string[] }>(body: T, fallback: string): T {
  if (body.success === false) throw new Error(body.error || body.errors?.join("; ") || fallback);
  return body;
}

function query(params: Record<string, string | number | boolean | undefined>): string {
  const search = new URLSearchParams();
  for (const [key, value] of Object.entries(params)) {
    if (value === undefined || value === "" || value === 0 || value === false) continue;
    search.set(key, value === true ? "1" : String(value));
  }
  const text = search.toString();
  return text ? `?${text}` : "";
}

const post = (json?: unknown): Call => ({ method: "POST", json });
/** A body naming one provider, or none for all of them. */
const forProvider = (provider?: string): Call => post(provider ? { provider } : undefined);

export const api = {
  health: () => request<unknown>("/healthz"),
  getProviders: () => request<unknown>("/api/providers"),
  getProvidersConfig: async () =>
    (await request<{ providers: Record<string, ProviderConfig> }>("/api/providers/config")).providers,
  submitTask: (req: CreateTaskRequest) => request<SubmitResult>("/api/tasks/submit", post(req)),
  submitBatch: (reqs: CreateTaskRequest[]) => request<BatchSubmitResult>("/api/tasks/batch", post(reqs)),
  getTasks: (q: TaskQuery = {}) =>
    request<ListResult>(
      `/api/tasks${query({ provider: q.provider, status: q.status, q: q.q, starred: q.starred, tag: q.tag, limit: q.limit, offset: q.offset })}`,
    ),
  queueTasks: (reqs: CreateTaskRequest[]) => request<QueueResult>("/api/queue", post(reqs)),
  getQueue: () => request<QueueState>("/api/queue"),
  pauseQueue: (provider?: string) => request<MessageBody>("/api/queue/pause", forProvider(provider)),
  resumeQueue: (provider?: string) => request<MessageBody>("/api/queue/resume", forProvider(provider)),
  moveTask: (id: string, to: QueueMove) => request<MessageBody>(`/api/tasks/${id}/move`, post({ to })),
  updateTask: (id: string, change: TaskChange) => request<Task>(`/api/tasks/${id}`, { method: "PATCH", json: change }),
  /** Puts every failed task back into the queue; answers how many went. */
  retryFailed: async (provider?: string) =>
    Number((await request<MessageBody>("/api/tasks/retry-failed", forProvider(provider))).count) || 0,
  getTags: async () => (await request<{ tags: TagCount[] | null }>("/api/tags")).tags ?? [],
  getStorage: () => request<Storage>("/api/storage"),
  cleanup: (req: CleanupRequest) => request<CleanupResult>("/api/cleanup", post(req)),
  getCostSettings: () => request<CostSettings>("/settings/costs"),
  saveCostSettings: (update: Partial<CostSettings>) => request<MessageBody>("/settings/costs", post(update)),
  estimateCosts: (rows: CostEstimateRow[]) => request<CostEstimate>("/api/costs/estimate", post({ rows })),
  getSpend: () => request<Spend>("/api/spend"),
  getEstimates: async () => (await request<{ estimates: Estimate[] | null }>("/api/estimates")).estimates ?? [],
  /** The CSV report of the given tasks, in their order. */
  exportTasksByIds: (ids: string[]) => downloadReport("/api/tasks/export.csv", post({ ids })),
  getTask: (id: string) => request<Task>(`/api/tasks/${id}`),
  triggerPoll: (id: string) => request<MessageBody>(`/api/tasks/${id}/poll`, post()),
  triggerDownload: (id: string) => request<MessageBody>(`/api/tasks/${id}/download`, post()),
  cancelTask: (id: string) => request<MessageBody>(`/api/tasks/${id}/cancel`, post()),
  // A retry that reaches the gateway but is refused there still answers 200, with the reason inside.
  retryTask: async (id: string) =>
    accepted(await request<SubmitResult>(`/api/tasks/${id}/retry`, post()), t.api.requestFailed),
  getStats: (provider?: string) => request<Stats>(`/api/stats${query({ provider })}`),
  deleteTask: (id: string) => request<MessageBody>(`/api/tasks/${id}`, { method: "DELETE" }),
  deleteAllTasks: () => request<MessageBody>("/api/tasks", { method: "DELETE" }),
  openFolder: (filePath: string) => request<MessageBody>("/system/open-folder", post({ filePath })),
  getSettings: () => request<Settings>("/settings"),
  saveSettings: (update: SettingsUpdate) => request<MessageBody>("/settings", post(update)),
  getDefaults: () => request<Defaults>("/settings/defaults"),
  /** Whether the program takes this key; a refusal or no answer at all both say no. */
  checkKey: async (apiKey: string) => {
    try {
      await call("/healthz", { apiKey });
      return true;
    } catch {
      return false;
    }
  },
  testWebhook: (target: WebhookTarget) => request<WebhookTestResult>("/settings/webhooks/test", post(target)),
  getWebhookResults: () => request<{ results: WebhookResult[] }>("/settings/webhooks/results"),
};

export type Api = typeof api;

/**
 * The address of the CSV report of the tasks the filter finds. It carries the access key, so a
 * plain link downloads it: the file goes straight to disk however many tasks it holds.
 */
export function exportTasksUrl(filter: { status?: string; q?: string }): string {
  return `${API_BASE}/api/tasks/export.csv${query({ status: filter.status, q: filter.q, api_key: readStoredApiKey() })}`;
}

/** A report fetched with the key in its header, handed to the browser as a file download. */
async function downloadReport(path: string, options: Call): Promise<string> {
  const res = await call(path, options);
  const name = /filename="([^"]+)"/.exec(res.headers.get("Content-Disposition") ?? "")?.[1] ?? "tasks.csv";
  const link = document.createElement("a");
  link.href = URL.createObjectURL(await res.blob());
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  // The click has handed the file over; the address can go once the browser has read it.
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
  return name;
}

const fileName = (path: string) => path.split(/[\\/]/).pop() ?? "";

/** Where a task's video plays from: the local copy once downloaded, else the remote address. */
export function getVideoUrl(task: Pick<Task, "localVideoPath" | "downloadStatus" | "videoUrl">) {
  if (task.localVideoPath && task.downloadStatus === "completed") {
    return `${API_BASE}/videos/${fileName(task.localVideoPath)}`;
  }
  return task.videoUrl;
}

/** The thumbnail to show: the program's downloaded copy when it has one, else the gateway's address. */
export function getThumbnailUrl(task: Pick<Task, "localThumbPath" | "thumbnailUrl">): string | undefined {
  if (task.localThumbPath) return `${API_BASE}/thumbnails/${encodeURIComponent(fileName(task.localThumbPath))}`;
  return task.thumbnailUrl || undefined;
}

/** An image task makes a picture, stored by the program at once; it has a size where videos have a duration. */
export function isImageTask(task: Pick<Task, "provider" | "imageSize" | "videoUrl">): boolean {
  return task.provider?.type === "image" || !!task.imageSize || (task.videoUrl ?? "").startsWith("/images/");
}

/** The small picture of a task: an image task's own picture, else the video's thumbnail. */
export function getPreviewUrl(
  task: Pick<Task, "provider" | "imageSize" | "videoUrl" | "localThumbPath" | "thumbnailUrl">,
) {
  return isImageTask(task) ? getPictureUrl(task) : getThumbnailUrl(task);
}

/** An image task's picture, which the program stores itself; undefined until there is one. */
export function getPictureUrl(task: Pick<Task, "videoUrl">): string | undefined {
  return task.videoUrl ? getImageUrl(task.videoUrl) : undefined;
}

export function getImageUrl(ref: string): string {
  if (ref.startsWith("http://") || ref.startsWith("https://")) return ref;
  if (ref.startsWith("/images/")) return `${API_BASE}${ref}`;
  return ref;
}

/** The reason a file cannot be a reference image, or undefined when it can. */
export function validateImageFile(file: Pick<File, "type" | "size">): string | undefined {
  if (!IMAGE_TYPES.includes(file.type)) return t.api.unsupportedImage;
  if (file.size > MAX_IMAGE_BYTES) return t.api.fileTooLarge(MAX_IMAGE_BYTES / 1024 / 1024);
  return undefined;
}

export async function uploadImageToServer(file: File): Promise<ImageUpload> {
  const form = new FormData();
  form.append("file", file);
  const body = accepted(
    await request<{ success?: boolean; error?: string; localUrl?: string; remoteUrl?: string }>("/api/images/upload", {
      method: "POST",
      form,
      failure: uploadFailure(),
    }),
    t.api.uploadFailed,
  );
  return { localUrl: `${API_BASE}${body.localUrl ?? ""}`, remoteUrl: body.remoteUrl ?? "" };
}

/**
 * Has the program copy one of its own images ("/images/<name>") to the image host and answers
 * the host's address. The page itself never talks to the image host.
 */
export async function reuploadLocalImage(localUrl: string): Promise<string> {
  const body = await request<{ success?: boolean; error?: string; url?: string }>("/api/images/rehost", {
    ...post({ localUrl }),
    failure: uploadFailure(),
  });
  if (body.success === false || !body.url) throw new Error(body.error || t.api.uploadFailed);
  return body.url;
}
