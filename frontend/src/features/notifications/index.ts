export { BrowserNotifications } from "./components/browser-notifications";
// The settings page fetches the card only when it is scrolled near.
export const loadNotificationsCard = () => import("./components/notifications-card");
