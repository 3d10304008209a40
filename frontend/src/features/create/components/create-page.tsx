import { PageHeading } from "@/components/layout/page-heading";
import { t } from "@/i18n";
import { CreateForm } from "./create-form";
import { RecentTasks } from "./recent-tasks";

export function CreatePage() {
  return (
    <div className="space-y-8">
      <PageHeading first={t.create.headingFirst} gold={t.create.headingGold} className="animate-fade-up">
        {t.create.subBefore}
        <span className="font-medium text-gold-400">{t.create.subGold}</span>
        {t.create.subAfter}
      </PageHeading>
      <div className="grid gap-6 lg:grid-cols-3">
        <div className="lg:col-span-2">
          <CreateForm />
        </div>
        <aside className="lg:sticky lg:top-24 lg:self-start">
          <RecentTasks />
        </aside>
      </div>
    </div>
  );
}
