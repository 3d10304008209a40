import { Bell } from "lucide-react";
import { useEffect, useState } from "react";
import { toast } from "sonner";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Label } from "@/components/ui/label";
import { Switch } from "@/components/ui/switch";
import { t } from "@/i18n";
import { useNotificationSetting, useSaveNotificationSetting } from "../api/use-notification-setting";
import { requestPermission, useBrowserPermission } from "../hooks/use-browser-permission";
import { inDesktopWindow, type BrowserPermission } from "../lib/environment";

// Read when shown, so the texts follow the language chosen.
const STATE: Record<BrowserPermission, { label: () => string; tone: "green" | "red" | "grey" | "yellow" }> = {
  granted: { label: () => t.notifications.allowed, tone: "green" },
  denied: { label: () => t.notifications.refused, tone: "red" },
  default: { label: () => t.notifications.notAsked, tone: "yellow" },
  unsupported: { label: () => t.notifications.unsupported, tone: "grey" },
};

function BrowserPermissionRow() {
  const permission = useBrowserPermission();
  const [inWindow, setInWindow] = useState(false);
  useEffect(() => setInWindow(inDesktopWindow()), []);
  if (inWindow) return <p className="text-xs text-muted-foreground">{t.notifications.inWindow}</p>;

  const state = STATE[permission];
  return (
    <div className="space-y-2">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex items-center gap-2 text-sm">
          <span>{t.notifications.browserState}</span>
          <Badge tone={state.tone} data-testid="browser-permission">
            {state.label()}
          </Badge>
        </div>
        {permission === "default" && (
          <Button type="button" variant="outline" size="sm" onClick={() => void requestPermission()}>
            <Bell />
            {t.notifications.allowBrowser}
          </Button>
        )}
      </div>
      {permission === "denied" && <p className="text-xs text-muted-foreground">{t.notifications.refusedHint}</p>}
    </div>
  );
}

/** The notifications switch (saved at once) and the browser's permission. */
export function NotificationsCard() {
  const { enabled, loaded } = useNotificationSetting();
  const save = useSaveNotificationSetting();

  const onChange = (on: boolean) =>
    save.mutate(on, {
      onSuccess: () => toast.success(on ? t.notifications.on : t.notifications.off),
      onError: (err) =>
        toast.error(t.notifications.saveFailed, { description: err instanceof Error ? err.message : undefined }),
    });

  return (
    <Card className="animate-fade-up">
      <CardHeader className="flex-row items-start gap-3">
        <span className="flex size-9 shrink-0 items-center justify-center rounded-xl bg-gold-400/10 text-gold-400 ring-1 ring-gold-400/20">
          <Bell className="size-4" />
        </span>
        <div className="min-w-0 space-y-1.5">
          <CardTitle>{t.notifications.cardTitle}</CardTitle>
          <CardDescription className="text-xs sm:text-sm">{t.notifications.cardDescription}</CardDescription>
        </div>
      </CardHeader>
      <CardContent className="space-y-4">
        <div className="flex items-center justify-between gap-3">
          <div className="space-y-1">
            <Label htmlFor="notifications-switch">{t.notifications.switchLabel}</Label>
            <p className="text-xs text-muted-foreground">{t.notifications.switchHint}</p>
          </div>
          <Switch
            id="notifications-switch"
            data-testid="notifications-switch"
            checked={enabled}
            disabled={!loaded || save.isPending}
            onCheckedChange={onChange}
          />
        </div>
        <BrowserPermissionRow />
      </CardContent>
    </Card>
  );
}
