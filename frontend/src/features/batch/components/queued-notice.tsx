import { ArrowRight, ListChecks } from "lucide-react";
import { Link } from "react-router";
import { Button } from "@/components/ui/button";
import { t } from "@/i18n";

/** Stays after the toast has gone: the rows are in the program's queue, the page is free to close. */
export function QueuedNotice({ count }: { count: number }) {
  return (
    <section
      role="status"
      data-testid="queued-notice"
      className="glass relative flex flex-col gap-4 overflow-hidden rounded-2xl border-emerald-500/30 p-5 sm:flex-row sm:items-center"
    >
      <div className="absolute inset-y-0 left-0 w-1 bg-gradient-to-b from-emerald-400 to-emerald-600" />
      <span className="flex size-10 shrink-0 items-center justify-center rounded-xl bg-emerald-500/15 text-emerald-600 dark:text-emerald-400">
        <ListChecks className="size-5" />
      </span>
      <div className="flex-1 space-y-1">
        <p className="font-semibold">{t.queue.queued(count)}</p>
        <p className="text-sm text-muted-foreground">{t.queue.canLeave}</p>
      </div>
      <Button asChild className="self-start sm:self-center">
        <Link to="/tasks">
          {t.queue.goToTasks}
          <ArrowRight />
        </Link>
      </Button>
    </section>
  );
}
