import { Filter, RefreshCw, Trash2 } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { t } from "@/i18n";
import { cn } from "@/lib/utils";
import { PAGE_SIZES, STATUS_FILTERS, type StatusFilter } from "../hooks/use-task-list";

const FILTER_LABELS: Record<StatusFilter, string> = {
  all: t.tasks.allStatuses,
  pending: t.tasks.status.pending,
  processing: t.tasks.status.processing,
  completed: t.tasks.status.completed,
  failed: t.tasks.status.failed,
};

interface ToolbarProps {
  status: StatusFilter;
  onStatus: (status: StatusFilter) => void;
  pageSize: number;
  onPageSize: (size: number) => void;
  total: number;
  fetching: boolean;
  onRefresh: () => void;
  clearing: boolean;
  onClear: () => void;
}

export function TaskListToolbar(props: ToolbarProps) {
  const { status, onStatus, pageSize, onPageSize, total, fetching, onRefresh, clearing, onClear } = props;
  return (
    <div className="flex flex-col gap-3 md:flex-row md:items-center md:justify-between">
      <div className="flex gap-2">
        <Select value={status} onValueChange={(v) => onStatus(v as StatusFilter)}>
          <SelectTrigger className="w-full md:w-36" aria-label={t.tasks.filterPlaceholder}>
            <Filter className="size-3.5 shrink-0 text-gold-400" />
            <SelectValue placeholder={t.tasks.filterPlaceholder} />
          </SelectTrigger>
          <SelectContent>
            {STATUS_FILTERS.map((value) => (
              <SelectItem key={value} value={value}>
                {FILTER_LABELS[value]}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
        <Select value={String(pageSize)} onValueChange={(v) => onPageSize(Number(v))}>
          <SelectTrigger className="w-full md:w-32">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {PAGE_SIZES.map((size) => (
              <SelectItem key={size} value={String(size)}>
                {t.tasks.pageSize(size)}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </div>

      <div className="flex items-center gap-2">
        <span className="mr-auto text-sm whitespace-nowrap text-muted-foreground tabular-nums md:mr-1">
          {t.tasks.totalCount(total)}
        </span>
        <Button variant="outline" size="sm" onClick={onRefresh} disabled={fetching}>
          <RefreshCw className={cn(fetching && "animate-spin")} />
          {t.tasks.refresh}
        </Button>
        <Button variant="destructive-outline" size="sm" onClick={onClear} disabled={clearing || total === 0}>
          <Trash2 />
          {t.tasks.clearHistory}
        </Button>
      </div>
    </div>
  );
}
