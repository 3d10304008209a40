import { PageFrame } from "@/components/layout/page-frame";
import { TasksPage } from "@/features/tasks";
import { t } from "@/i18n";
import { useLanguage } from "@/stores/language";

export const meta = () => [{ title: t.meta.tasksTitle }];

export default function TasksRoute() {
  useLanguage();
  return (
    <PageFrame>
      <TasksPage />
    </PageFrame>
  );
}
