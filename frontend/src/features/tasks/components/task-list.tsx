import { AlertCircle, FilterX, Plus, SearchX, Video, type LucideIcon } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";
import { toast } from "@/components/ui/toast";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Spinner } from "@/components/ui/spinner";
import { t } from "@/i18n";
import { useDeleteAllTasks } from "../api/task-actions";
import { useSearchTerm } from "@/hooks/use-search-term";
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

/** Tasks exist, but none the search or the filter lets through: say so, and offer the way back. */
function NoMatch({
  icon: Icon,
  text,
  action,
  onClear,
}: {
  icon: LucideIcon;
  text: string;
  action: string;
  onClear: () => void;
}) {
  return (
    <Card className="flex flex-col items-center gap-4 px-6 py-16 text-center">
      <div className="flex size-16 items-center justify-center rounded-2xl border border-gold-400/20 bg-gold-400/10">
        <Icon className="size-8 text-gold-400" />
      </div>
      <p className="max-w-full text-base font-medium break-all text-muted-foreground">{text}</p>
      <Button variant="outline" onClick={onClear}>
        {action}
      </Button>
    </Card>
  );
}

function LoadError({ message }: { message: string }) {
  return (
    <Card
      role="alert"
      className="flex items-center gap-3 border-red-500/30 px-5 py-4 text-sm text-red-600 dark:text-red-400"
    >
      <AlertCircle className="size-4 shrink-0" />
      <span className="min-w-0 break-all">{message}</span>
    </Card>
  );
}

export function TaskList() {
  const search = useSearchTerm();
  const list = useTaskList(search.term);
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
  if (list.error && search.term) {
    // A refused search (too long, say): the server's own words, not the tasks of the last term.
    body = <LoadError message={list.error.message} />;
  } else if (list.isFirstLoad) {
    body = (
      <div className="py-20">
        <Spinner />
      </div>
    );
  } else if (list.tasks.length === 0) {
    if (search.term) {
      body = (
        <NoMatch
          icon={SearchX}
          text={t.taskSearch.noMatch(search.term)}
          action={t.taskSearch.showAll}
          onClear={search.clear}
        />
      );
    } else if (list.status !== "all") {
      body = (
        <NoMatch icon={FilterX} text={t.tasks.noFilterMatch} action={t.tasks.clearFilter} onClear={list.clearStatus} />
      );
    } else {
      body = <EmptyState />;
    }
  } else {
    body = (
      <>
        {/* The page scrolls the list; cards out of view are skipped by the browser (content-visibility). */}
        <div className="space-y-3" data-testid="task-list">
          {list.tasks.map((task) => (
            <TaskCard key={task.id} task={task} />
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
        search={search.input}
        onSearch={search.setInput}
        onClearSearch={search.clear}
        searchTerm={search.term}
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
