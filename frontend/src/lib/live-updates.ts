import { t } from "@/i18n";
import { reachability } from "./reachability";
import { readStoredApiKey } from "./storage";
import type { TaskUpdate } from "./types";

export type UpdateHandler = (data: TaskUpdate) => void;
/** Sees every message, whatever its type (the task updates and any other kind). */
export type MessageHandler = (type: string, data: unknown) => void;
type OpenListener = (open: boolean) => void;

const NORMAL_CLOSE = 1000;
// WebSocket readyState values, spelled out so the client also loads where WebSocket is absent.
const CONNECTING = 0;
const OPEN = 1;
const CLOSED = 3;
const BASE_DELAY_MS = 3000;
const MAX_DELAY_MS = 30_000;

/** Delay before reconnect attempt n (counting from 1). */
export function reconnectDelay(attempt: number): number {
  return Math.min(BASE_DELAY_MS * 1.5 ** (attempt - 1), MAX_DELAY_MS);
}

function liveUpdateAddress(apiKey: string): string {
  const scheme = location.protocol === "https:" ? "wss" : "ws";
  return `${scheme}://${location.host}/ws?api_key=${encodeURIComponent(apiKey)}`;
}

export class LiveUpdateClient {
  readonly maxRetries = 10;
  private socket: WebSocket | null = null;
  private isConnecting = false;
  private retryCount = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly handlers = new Set<UpdateHandler>();
  private readonly messageHandlers = new Set<MessageHandler>();
  private open = false;
  private readonly openListeners = new Set<OpenListener>();

  constructor(
    private readonly makeSocket: (url: string) => WebSocket = (url) => new WebSocket(url),
    private readonly address: (apiKey: string) => string = liveUpdateAddress,
    // A socket that drops is the first sign of a stopped program.
    private readonly onDrop: () => void = () => void reachability.suspect(),
  ) {}

  get isOpen() {
    return this.open;
  }

  addHandler(handler: UpdateHandler) {
    const wasEmpty = !this.listening;
    this.handlers.add(handler);
    if (wasEmpty) this.connect();
  }

  removeHandler(handler: UpdateHandler) {
    if (!this.handlers.delete(handler)) return;
    if (!this.listening) this.disconnect();
  }

  addMessageHandler(handler: MessageHandler) {
    const wasEmpty = !this.listening;
    this.messageHandlers.add(handler);
    if (wasEmpty) this.connect();
  }

  removeMessageHandler(handler: MessageHandler) {
    if (!this.messageHandlers.delete(handler)) return;
    if (!this.listening) this.disconnect();
  }

  private get listening() {
    return this.handlers.size + this.messageHandlers.size > 0;
  }

  onOpenChange(listener: OpenListener): () => void {
    this.openListeners.add(listener);
    return () => this.openListeners.delete(listener);
  }

  connect() {
    if (this.isConnecting || this.socket?.readyState === OPEN) return;
    const apiKey = readStoredApiKey();
    if (!apiKey) return;
    if (this.socket && this.socket.readyState !== CLOSED) {
      this.socket.close(NORMAL_CLOSE, "Reconnecting");
    }
    this.isConnecting = true;
    let socket: WebSocket;
    try {
      socket = this.makeSocket(this.address(apiKey));
    } catch (error) {
      this.isConnecting = false;
      console.error(t.console.wsConnectFailed, error);
      return;
    }
    this.socket = socket;
    socket.onopen = () => {
      if (this.socket !== socket) return;
      this.isConnecting = false;
      this.retryCount = 0;
      this.setOpen(true);
    };
    socket.onclose = (event) => {
      // A socket replaced by a newer one must not disturb the newer one's state.
      if (this.socket !== socket) return;
      this.isConnecting = false;
      this.socket = null;
      this.setOpen(false);
      if (event.code !== NORMAL_CLOSE) this.onDrop();
      if (this.listening && this.retryCount < this.maxRetries && event.code !== NORMAL_CLOSE) {
        this.retryCount += 1;
        this.timer = setTimeout(() => {
          this.timer = null;
          this.connect();
        }, reconnectDelay(this.retryCount));
      }
    };
    socket.onerror = () => {};
    socket.onmessage = (event) => this.dispatch(event.data);
  }

  disconnect() {
    if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
    }
    const socket = this.socket;
    this.socket = null;
    if (socket && (socket.readyState === OPEN || socket.readyState === CONNECTING)) {
      socket.close(NORMAL_CLOSE, "Disconnecting");
    }
    this.isConnecting = false;
    this.retryCount = 0;
    this.setOpen(false);
  }

  private dispatch(raw: unknown) {
    let message: unknown;
    try {
      message = JSON.parse(String(raw));
    } catch (error) {
      console.error(t.console.wsParseFailed, error);
      return;
    }
    const m = message as { type?: unknown; data?: unknown } | null;
    if (typeof m?.type !== "string" || m.data === undefined) return;
    for (const handler of [...this.messageHandlers]) handler(m.type, m.data);
    if (m.type !== "task_update") return;
    for (const handler of [...this.handlers]) handler(m.data as TaskUpdate);
  }

  private setOpen(open: boolean) {
    if (this.open === open) return;
    this.open = open;
    for (const listener of [...this.openListeners]) listener(open);
  }
}

// Exactly one client per document.
export const liveUpdates = new LiveUpdateClient();
