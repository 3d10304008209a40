export { TasksPage } from "./components/tasks-page";
export { makeSimilarHref } from "./lib/make-similar";
export { channelAndModel } from "./lib/task-view";
