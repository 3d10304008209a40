export { CreatePage } from "./components/create-page";
export { EditTaskDialog } from "./components/lazy-edit-task-dialog";
