export { useHeaderSettings } from "./api/use-header-settings";
export { SettingsPage } from "./components/settings-page";
