import { create } from "zustand";
import { API_BASE } from "./api";

/**
 * Whether the program itself answers, apart from any key. A closed live socket or a request that
 * never reached the program makes the page ask `/healthz`; when that fails too the program counts
 * as unreachable and is asked again on a schedule until it answers.
 */
interface ReachabilityState {
  reachable: boolean;
  /** When the next check runs (ms since the epoch), while unreachable and not checking. */
  retryAt: number | null;
  checking: boolean;
}

export const useReachability = create<ReachabilityState>()(() => ({
  reachable: true,
  retryAt: null,
  checking: false,
}));

// Short waits first: a restart of the program takes a second or two.
const RETRY_DELAYS_MS = [1000, 2000, 3000, 5000];
export const retryDelay = (attempt: number) => RETRY_DELAYS_MS[Math.min(attempt, RETRY_DELAYS_MS.length - 1)]!;

// A program that accepts the connection but does not answer counts as unreachable too.
const PROBE_TIMEOUT_MS = 5000;

type Probe = () => Promise<boolean>;
type RecoveryListener = () => void;

export class ReachabilityMonitor {
  private attempt = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private running: Promise<void> | null = null;
  private readonly recoveryListeners = new Set<RecoveryListener>();

  constructor(private readonly probe: Probe = probeHealth) {}

  /** Something failed to reach the program: check now, unless a check already runs. */
  suspect(): Promise<void> {
    if (this.running) return this.running;
    if (this.timer !== null) return Promise.resolve(); // already unreachable, a check is scheduled
    return this.check();
  }

  /** A check the user asked for, ahead of the schedule. */
  retryNow(): Promise<void> {
    if (this.running) return this.running;
    this.clearTimer();
    return this.check();
  }

  /** A request reached the program; ends an unreachable spell without waiting for the schedule. */
  confirm() {
    if (useReachability.getState().reachable) return;
    this.clearTimer();
    this.recovered();
  }

  /** Runs after the program answers again following an unreachable spell. */
  onRecovered(listener: RecoveryListener): () => void {
    this.recoveryListeners.add(listener);
    return () => this.recoveryListeners.delete(listener);
  }

  private check(): Promise<void> {
    useReachability.setState({ checking: true, retryAt: null });
    this.running = this.probe()
      .catch(() => false)
      .then((ok) => {
        this.running = null;
        useReachability.setState({ checking: false });
        if (ok) {
          if (!useReachability.getState().reachable) this.recovered();
          return;
        }
        const delay = retryDelay(this.attempt);
        this.attempt += 1;
        useReachability.setState({ reachable: false, retryAt: Date.now() + delay });
        this.timer = setTimeout(() => {
          this.timer = null;
          void this.check();
        }, delay);
      });
    return this.running;
  }

  private recovered() {
    this.attempt = 0;
    useReachability.setState({ reachable: true, retryAt: null, checking: false });
    for (const listener of [...this.recoveryListeners]) listener();
  }

  private clearTimer() {
    if (this.timer === null) return;
    clearTimeout(this.timer);
    this.timer = null;
  }
}

async function probeHealth(): Promise<boolean> {
  try {
    return (await fetch(`${API_BASE}/healthz`, { cache: "no-store", signal: AbortSignal.timeout(PROBE_TIMEOUT_MS) }))
      .ok;
  } catch {
    return false;
  }
}

// One per document, like the live socket it watches.
export const reachability = new ReachabilityMonitor();

/** Whether a failed fetch never reached the program (as opposed to an answer with an error status). */
export const isNetworkFailure = (err: unknown) => err instanceof TypeError;
