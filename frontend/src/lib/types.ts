export type TaskStatus = "queued" | "pending" | "submitted" | "processing" | "completed" | "failed" | "cancelled";
export type DownloadStatus = "pending" | "downloading" | "completed" | "failed" | "skipped" | "removed";

export interface ProviderRecord {
  id: string;
  name: string;
  displayName: string;
  description?: string;
  type?: string;
  enabled?: boolean;
}

export interface ModelRecord {
  id: string;
  providerId: string;
  name: string;
  displayName: string;
  description?: string;
  isDefault?: boolean;
}

export interface Task {
  id: string;
  externalTaskId?: string;
  apiKey?: string;
  providerId?: string;
  modelId?: string;
  provider?: ProviderRecord;
  model?: ModelRecord;
  prompt: string;
  duration: number;
  aspectRatio: string;
  imageUrls?: string[] | null;
  localImageUrls?: string[] | null;
  watermark?: boolean;
  thumbnail?: boolean;
  private?: boolean;
  style?: string;
  status: TaskStatus | string;
  progress: number;
  pollCount?: number;
  lastPollAt?: string;
  videoUrl?: string;
  thumbnailUrl?: string;
  expiresAt?: string;
  downloadStatus: DownloadStatus | string;
  localVideoPath?: string;
  localThumbPath?: string;
  downloadedAt?: string;
  errorMessage?: string;
  createdAt: string;
  updatedAt: string;
  completedAt?: string;
  /** The picture size of an image task ("1K", "2K", "4K"); absent for videos. */
  imageSize?: string;
  /** A queued task's place in the program's queue, 1 being the next to be sent. */
  queuePosition?: number;
  storyboard?: boolean;
  actorVideoUrl?: string;
  actorVideoTimestamp?: string;
  starred?: boolean;
  tags?: string[] | null;
  /** What the task was expected to cost when made, in the cost unit; absent when the price was unknown. */
  estimatedCost?: number;
}

/** The marks a user sets on a task, in any state. */
export interface TaskMarks {
  starred?: boolean;
  tags?: string[];
}

export interface TagCount {
  tag: string;
  count: number;
}

export interface StorageFolder {
  name: string;
  path: string;
  bytes: number;
  files: number;
}

export interface Storage {
  folders: StorageFolder[];
  usedBytes: number;
  freeBytes: number;
  diskBytes: number;
}

export interface CleanupRequest {
  olderThanDays?: number;
  keepBytes?: number;
  dryRun: boolean;
}

export interface CleanupResult {
  dryRun: boolean;
  count: number;
  bytes: number;
  taskIds: string[];
  remainingBytes: number;
  starredBytes: number;
  skipped: number;
  failed: number;
}

/** Price per second of video or per picture, by provider and then model name. */
export type ModelPrices = Record<string, Record<string, number>>;

export interface CostSettings {
  unit: string;
  dailyBudget: number | null;
  prices: ModelPrices;
}

export interface CostEstimateRow {
  provider: string;
  model: string;
  duration?: number;
}

export interface CostEstimate {
  unit: string;
  rows: { cost: number | null }[];
  total: number;
  /** Rows whose price is unknown, left out of the total. */
  unknown: number;
}

export interface ProviderSpend {
  provider: string;
  cost: number;
  tasks: number;
  unknown: number;
}

export interface SpendPeriod {
  cost: number;
  tasks: number;
  unknown: number;
  providers: ProviderSpend[];
}

export interface Spend {
  unit: string;
  today: SpendPeriod;
  month: SpendPeriod;
  total: SpendPeriod;
  dailyBudget: number | null;
  spentTodayAllKeys?: number;
}

/** The data part of a live task-update message. */
export interface TaskUpdate {
  id: string;
  status: string;
  progress: number;
  videoUrl?: string;
  thumbnailUrl?: string;
  downloadStatus: string;
  localVideoPath?: string;
  errorMessage?: string;
  updatedAt: string;
}

export interface CreateTaskRequest {
  provider: string;
  model: string;
  prompt: string;
  duration?: number;
  aspectRatio?: string;
  imageUrls?: string[];
  localImageUrls?: string[];
  watermark?: boolean;
  thumbnail?: boolean;
  private?: boolean;
  style?: string;
  storyboard?: boolean;
  actorVideoUrl?: string;
  actorVideoTimestamp?: string;
  imageSize?: string;
}

export interface SubmitResult {
  success: boolean;
  taskId?: string;
  externalTaskId?: string;
  error?: string;
  errors?: string[];
}

export interface BatchSubmitResult {
  total: number;
  successCount: number;
  failedCount: number;
  results: SubmitResult[];
}

/** The answer of POST /api/queue: one result per request, in request order. */
export interface QueueResult {
  total: number;
  queuedCount: number;
  failedCount: number;
  results: SubmitResult[];
}

/** The program's queue: the pause state is the program's, the counts and the ETA the key's own. */
export interface QueueState {
  paused: boolean;
  /** Why the whole queue holds: a user's pause, or the daily budget reached; null while it runs. */
  pauseReason?: "user" | "budget" | null;
  pausedProviders: string[] | null;
  queued: number;
  sending: number;
  /** Until the program has estimates, null. */
  etaSeconds: number | null;
}

export type QueueMove = "front" | "back";

/** A queued task's new request fields and/or the marks of a task in any state. */
export type TaskChange = Partial<CreateTaskRequest> & TaskMarks;

export interface TaskQuery {
  provider?: string;
  status?: string;
  /** Text the prompt must hold. */
  q?: string;
  limit?: number;
  offset?: number;
  starred?: boolean;
  tag?: string;
}

/** How long a task of one provider and model takes from submission to completion. */
export interface Estimate {
  provider: string;
  model: string;
  samples: number;
  /** Absent until enough tasks have completed. */
  medianSeconds?: number;
}

export interface ListResult {
  items: Task[] | null;
  total: number;
  limit: number;
  offset: number;
}

export interface Stats {
  total?: number;
  queued?: number;
  pending?: number;
  processing?: number;
  completed?: number;
  failed?: number;
  cancelled?: number;
  downloaded?: number;
}

export interface HeaderSettings {
  linkUrl?: string;
  linkText?: string;
  qrcodeUrl?: string;
}

export type WebhookEvent = "task_completed" | "task_failed" | "batch_ended" | "queue_paused";
export type WebhookFormat = "json" | "ntfy" | "discord";

/** One webhook target; the secret arrives masked and is sent back so to keep it. */
export interface WebhookTarget {
  id?: string;
  url: string;
  events: WebhookEvent[];
  format: WebhookFormat;
  secret: string;
}

/** What one attempt to a target came to (status 0: no answer). */
export interface WebhookTestResult {
  success: boolean;
  status: number;
  error?: string;
}

export interface WebhookResult extends WebhookTestResult {
  id: string;
  event: string;
  attempt: number;
  at: string;
}

/** The answer of GET /settings: the secret keys arrive masked. */
export interface Settings {
  mKey?: string;
  zKey?: string;
  llmBaseUrl?: string;
  llmApiKey?: string;
  videoDir?: string;
  thumbDir?: string;
  imageDir?: string;
  serverPort?: number;
  pollIntervalSec?: number;
  providers?: Record<string, ProviderConfig> | null;
  header?: HeaderSettings | null;
  defaults?: Defaults | null;
  /** Only present, and true, while the program runs against its bundled mock gateway. */
  demo?: boolean;
  notifications?: boolean;
  webhooks?: WebhookTarget[];
  [key: string]: unknown;
}

/** The body of POST /settings: every member is optional, and a missing one changes nothing. */
export type SettingsUpdate = Pick<
  Settings,
  | "mKey"
  | "zKey"
  | "llmBaseUrl"
  | "llmApiKey"
  | "videoDir"
  | "thumbDir"
  | "imageDir"
  | "serverPort"
  | "pollIntervalSec"
  | "notifications"
> & {
  providers?: Record<string, ProviderConfig>;
  header?: HeaderSettings;
  webhooks?: WebhookTarget[];
};

export interface Defaults {
  provider: string;
  model: string;
  aspectRatio: string;
}

/** A provider's catalogue entry; its members are read by the create and batch pages. */
export type ProviderConfig = Record<string, unknown>;

export interface MessageBody {
  success?: boolean;
  message?: string;
  error?: string;
  count?: number;
}

export interface ImageUpload {
  localUrl: string;
  remoteUrl: string;
}
