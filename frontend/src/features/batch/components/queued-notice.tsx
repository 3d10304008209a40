import { ArrowRight, ListChecks } from "lucide-react";
import { Link } from "react-router";
import { Button } from "@/components/ui/button";
import { Notice } from "@/components/ui/notice";
import { t } from "@/i18n";

/** Stays after the toast has gone: the rows are in the program's queue, the page is free to close. */
export function QueuedNotice({ count }: { count: number }) {
  return (
    <Notice
      role="status"
      data-testid="queued-notice"
      tone="emerald"
      icon={ListChecks}
      title={t.queue.queued(count)}
      actions={
        <Button asChild>
          <Link to="/tasks">
            {t.queue.goToTasks}
            <ArrowRight />
          </Link>
        </Button>
      }
    >
      {t.queue.canLeave}
    </Notice>
  );
}
