import { Plus, Video } from "lucide-react";
import { memo, useState } from "react";
import { Link } from "react-router";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Spinner } from "@/components/ui/spinner";
import { t } from "@/i18n";
import { useTaskStore } from "@/stores/tasks";
import { useDeleteAllTasks } from "../api/task-actions";
import { useTaskList } from "../hooks/use-task-list";
import { ConfirmDialog } from "./lazy-dialogs";
import { TaskCard } from "./task-card";
import { TaskListToolbar } from "./task-list-toolbar";
import { TaskPager } from "./task-pager";

function EmptyState() {
  return (
    <Card className="flex flex-col items-center gap-4 px-6 py-16 text-center">
      <div className="flex size-16 items-center justify-center rounded-2xl border border-gold-400/20 bg-gold-400/10 shadow-[0_0_40px_-10px_var(--glow)]">
        <Video className="size-8 text-gold-400" />
      </div>
      <p className="text-base font-medium text-muted-foreground">{t.tasks.empty}</p>
      <Button asChild>
        <Link to="/create">
          <Plus />
          {t.tasks.createFirst}
        </Link>
      </Button>
    </Card>
  );
}

const TaskRow = memo(function TaskRow({ id }: { id: string }) {
  const task = useTaskStore((s) => s.tasks.get(id));
  return task ? <TaskCard task={task} /> : null;
});

export function TaskList() {
  const list = useTaskList();
  const clearAll = useDeleteAllTasks();
  const [confirmClear, setConfirmClear] = useState(false);

  const refresh = async () => {
    const result = await list.refetch();
    if (!result.isError) toast.success(t.tasks.listRefreshed);
  };

  const clear = () =>
    clearAll.mutate(undefined, {
      onSuccess: (body) => toast.success(t.tasks.deletedCount(Number(body?.count) || 0)),
      onError: (error) => toast.error(t.tasks.clearFailed, { description: error.message }),
    });

  let body;
  if (list.isFirstLoad) {
    body = (
      <div className="py-20">
        <Spinner />
      </div>
    );
  } else if (list.taskIds.length === 0) {
    body = <EmptyState />;
  } else {
    body = (
      <>
        <div className="-mx-1 h-[calc(100vh-320px)] min-h-72 space-y-3 overflow-y-auto overscroll-contain px-1 py-1 [scrollbar-color:var(--border)_transparent] [scrollbar-width:thin]">
          {list.taskIds.map((id) => (
            <TaskRow key={id} id={id} />
          ))}
        </div>
        {list.total > list.pageSize && (
          <TaskPager
            page={list.page}
            pages={list.pages}
            pageSize={list.pageSize}
            total={list.total}
            onPage={list.setPage}
          />
        )}
      </>
    );
  }

  return (
    <section className="space-y-4">
      <TaskListToolbar
        status={list.status}
        onStatus={list.setStatus}
        pageSize={list.pageSize}
        onPageSize={list.setPageSize}
        total={list.total}
        fetching={list.isFetching}
        onRefresh={() => void refresh()}
        clearing={clearAll.isPending}
        onClear={() => setConfirmClear(true)}
      />
      {body}
      <ConfirmDialog
        open={confirmClear}
        onOpenChange={setConfirmClear}
        title={t.tasks.confirmClearTitle}
        description={t.tasks.confirmClearText(list.total)}
        onConfirm={clear}
      />
    </section>
  );
}
