import { PageFrame } from "@/components/layout/page-frame";
import { TasksPage } from "@/features/tasks";
import { t } from "@/i18n";

export const meta = () => [{ title: t.meta.tasksTitle }];

export default function TasksRoute() {
  return (
    <PageFrame>
      <TasksPage />
    </PageFrame>
  );
}
