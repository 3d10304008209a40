import { useSearchParams } from "react-router";
import { PageHeading } from "@/components/layout/page-heading";
import { Spinner } from "@/components/ui/spinner";
import { t } from "@/i18n";
import { useHydrated } from "../hooks/use-hydrated";
import { TaskDetail } from "./task-detail";
import { TaskList } from "./task-list";

export function TasksPage() {
  const [params] = useSearchParams();
  // The pre-rendered file knows no query; the choice waits for the browser's address.
  const hydrated = useHydrated();
  const id = params.get("id");

  if (!hydrated) {
    return (
      <div className="py-24">
        <Spinner />
      </div>
    );
  }
  if (id) return <TaskDetail key={id} id={id} />;
  return (
    <div className="space-y-6">
      <PageHeading first={t.tasks.headingFirst} gold={t.tasks.headingGold}>
        {t.tasks.subBefore}
        <span className="font-medium text-gold-400">{t.tasks.subGold}</span>
        {t.tasks.subAfter}
      </PageHeading>
      <TaskList />
    </div>
  );
}
