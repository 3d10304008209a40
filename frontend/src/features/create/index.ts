export { CreatePage } from "./components/create-page";
export { EditTaskDialog } from "./components/lazy-edit-task-dialog";
export { useProvidersConfig } from "./api/use-create-settings";
export { providerOptions } from "./lib/providers";
export { STYLE_OPTIONS, NO_STYLE, type StyleOption, type StyleValue } from "./lib/styles";
