import { PageHeading } from "@/components/layout/page-heading";
import { t } from "@/i18n";

export function Dashboard() {
  return (
    <PageHeading first={t.dashboard.headingFirst} gold={t.dashboard.headingGold}>
      {t.dashboard.subBefore}
      <span className="font-medium text-gold-400">{t.dashboard.subGold}</span>
      {t.dashboard.subAfter}
    </PageHeading>
  );
}
