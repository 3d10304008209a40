import { UserRound } from "lucide-react";
import { ApiKeyDialog, ConnectionStatus } from "@/features/auth";
import { t } from "@/i18n";
import { SectionCard } from "./section-card";

/** The page's own key, kept in this browser: where the phone's "我的" tab leads first. */
export function AccessKeyCard() {
  return (
    <SectionCard icon={UserRound} title={t.settings.access.title} description={t.settings.access.description}>
      <div className="flex flex-wrap items-center gap-3">
        <ConnectionStatus align="start" />
        <ApiKeyDialog />
      </div>
    </SectionCard>
  );
}
