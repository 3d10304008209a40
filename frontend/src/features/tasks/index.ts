export { TasksPage } from "./components/tasks-page";
export { QueuePausedNotice } from "./components/queue-paused-notice";
