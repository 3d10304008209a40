import { PageHeading } from "@/components/layout/page-heading";
import { QueuePausedNotice } from "@/features/queue";
import { t } from "@/i18n";
import { selectHasKey, selectReady, useAuthStore } from "@/stores/auth";
import { KeyNotice } from "./key-notice";
import { Shortcuts } from "./shortcuts";
import { SpendCard, StorageCard } from "@/features/library";
import { StatsSection } from "./stats-section";

export function Dashboard() {
  const ready = useAuthStore(selectReady);
  const hasKey = useAuthStore(selectHasKey);
  return (
    <div className="space-y-10">
      <PageHeading first={t.dashboard.headingFirst} gold={t.dashboard.headingGold} className="animate-fade-up">
        {t.dashboard.subBefore}
        <span className="font-medium text-gold-400">{t.dashboard.subGold}</span>
        {t.dashboard.subAfter}
      </PageHeading>
      {!hasKey && <KeyNotice />}
      <QueuePausedNotice enabled={ready} />
      <Shortcuts ready={ready} />
      <StatsSection ready={ready} hasKey={hasKey} />
      {hasKey && (
        <div className="grid gap-6 md:grid-cols-2">
          <StorageCard />
          <SpendCard />
        </div>
      )}
    </div>
  );
}
