import { useEffect } from "react";
import { liveUpdates, type MessageHandler } from "@/lib/live-updates";
import { useNotificationSetting } from "../api/use-notification-setting";
import { inDesktopWindow } from "../lib/environment";
import { NoticeLimiter, type Notice } from "../lib/notice-limiter";
import { OutcomeWatch } from "../lib/outcome-watch";
import { useBrowserPermission } from "./use-browser-permission";

function show(notice: Notice) {
  try {
    const n = new Notification(notice.title, { body: notice.body, tag: notice.id });
    n.onclick = () => {
      window.focus();
      location.assign(notice.taskId ? `/tasks?id=${encodeURIComponent(notice.taskId)}` : "/tasks");
    };
  } catch {
    // A browser that refuses to construct one (some allow it only from a service worker).
  }
}

/**
 * Browser notifications of ended tasks and batches while the setting is on and the user has
 * allowed them; never inside the desktop program's window, which shows its own.
 */
export function useBrowserNotifications() {
  const { enabled, loaded } = useNotificationSetting();
  const permission = useBrowserPermission();

  useEffect(() => {
    if (!loaded || !enabled || inDesktopWindow() || permission !== "granted") return;
    const watch = new OutcomeWatch();
    const limiter = new NoticeLimiter();
    let timer: ReturnType<typeof setTimeout> | null = null;

    const arm = () => {
      const due = limiter.due();
      if (timer !== null || due === null) return;
      timer = setTimeout(
        () => {
          timer = null;
          const notice = limiter.flush(Date.now());
          if (notice) show(notice);
          else arm();
        },
        Math.max(due - Date.now(), 0) + 1,
      );
    };
    const handler: MessageHandler = (type, data) => {
      const event = watch.observe(type, data);
      if (!event) return;
      const notice = limiter.push(event, Date.now());
      if (notice) show(notice);
      else arm();
    };
    liveUpdates.addMessageHandler(handler);
    return () => {
      liveUpdates.removeMessageHandler(handler);
      if (timer !== null) clearTimeout(timer);
    };
  }, [enabled, loaded, permission]);
}
