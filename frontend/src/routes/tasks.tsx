import { PageFrame } from "@/components/layout/page-frame";
import { PageHeading } from "@/components/layout/page-heading";
import { t } from "@/i18n";

export const meta = () => [{ title: t.meta.tasksTitle }];

export default function TasksRoute() {
  return (
    <PageFrame>
      <PageHeading first={t.tasks.headingFirst} gold={t.tasks.headingGold}>
        {t.tasks.subBefore}
        <span className="font-medium text-gold-400">{t.tasks.subGold}</span>
        {t.tasks.subAfter}
      </PageHeading>
    </PageFrame>
  );
}
