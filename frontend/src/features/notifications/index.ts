export { BrowserNotifications } from "./components/browser-notifications";
export { NotificationsCard } from "./components/notifications-card";
