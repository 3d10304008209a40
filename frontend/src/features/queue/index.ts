export {
  useFailedCount,
  useMoveToFront,
  usePauseQueue,
  useQueueState,
  useRetryFailed,
  type PauseChange,
} from "./api/queue";
export { budgetHeld, pausedProviders, queueEta, showQueueBar } from "./lib/queue-view";
export { QueuePausedNotice } from "./components/queue-paused-notice";
