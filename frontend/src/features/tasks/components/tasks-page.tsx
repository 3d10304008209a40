import { lazy, Suspense } from "react";
import { useSearchParams } from "react-router";
import { PageHeading } from "@/components/layout/page-heading";
import { Spinner } from "@/components/ui/spinner";
import { t } from "@/i18n";
import { useHydrated } from "@/hooks/use-hydrated";
import { QueueBar } from "./queue-bar";
import { CleanupButton } from "@/features/library";
import { TaskList } from "./task-list";

const TaskDetail = lazy(() => import("./task-detail").then((m) => ({ default: m.TaskDetail })));

function PageSpinner() {
  return (
    <div className="py-24">
      <Spinner />
    </div>
  );
}

export function TasksPage() {
  const [params] = useSearchParams();
  // The pre-rendered file knows no query; the choice waits for the browser's address.
  const hydrated = useHydrated();
  const id = params.get("id");

  if (!hydrated) return <PageSpinner />;
  if (id) {
    return (
      <Suspense fallback={<PageSpinner />}>
        <TaskDetail key={id} id={id} />
      </Suspense>
    );
  }
  return (
    <div className="space-y-6">
      <div className="flex flex-wrap items-end justify-between gap-3">
        <PageHeading first={t.tasks.headingFirst} gold={t.tasks.headingGold}>
          {t.tasks.subBefore}
          <span className="font-medium text-gold-400">{t.tasks.subGold}</span>
          {t.tasks.subAfter}
        </PageHeading>
        <CleanupButton />
      </div>
      <QueueBar />
      <TaskList />
    </div>
  );
}
