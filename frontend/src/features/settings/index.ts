export { useHeaderSettings } from "./api/use-header-settings";
