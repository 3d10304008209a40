import { FileDown, Filter, RefreshCw, Trash2 } from "lucide-react";
import { Button } from "@/components/ui/button";
import { NativeSelect } from "@/components/ui/native-select";
import { t } from "@/i18n";
import { exportTasksUrl } from "@/lib/api";
import { cn } from "@/lib/utils";
import { PAGE_SIZES, STATUS_FILTERS, type StatusFilter } from "../hooks/use-task-list";
import { TaskSearchBox } from "@/components/ui/search-box";

const filterLabel = (status: StatusFilter) => (status === "all" ? t.tasks.allStatuses : t.tasks.status[status]);

interface ToolbarProps {
  search: string;
  onSearch: (text: string) => void;
  onClearSearch: () => void;
  /** The term the list shows, which the report follows too. */
  searchTerm: string;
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
  const reportHref = exportTasksUrl({
    status: status === "all" ? undefined : status,
    q: props.searchTerm || undefined,
  });
  return (
    <div className="flex flex-col gap-3 lg:flex-row lg:items-center lg:justify-between">
      <div className="flex flex-col gap-2 sm:flex-row">
        <TaskSearchBox
          value={props.search}
          onChange={props.onSearch}
          onClear={props.onClearSearch}
          className="w-full sm:w-56 lg:w-64"
        />
        <div className="flex gap-2">
          <NativeSelect
            aria-label={t.tasks.filterPlaceholder}
            value={status}
            onChange={(e) => onStatus(e.target.value as StatusFilter)}
            icon={<Filter className="size-3.5 text-gold-400" />}
            className="w-full sm:w-36"
          >
            <option value="" disabled hidden>
              {t.tasks.filterPlaceholder}
            </option>
            {STATUS_FILTERS.map((value) => (
              <option key={value} value={value}>
                {filterLabel(value)}
              </option>
            ))}
          </NativeSelect>
          <NativeSelect
            value={String(pageSize)}
            onChange={(e) => onPageSize(Number(e.target.value))}
            className="w-full sm:w-32"
          >
            {PAGE_SIZES.map((size) => (
              <option key={size} value={String(size)}>
                {t.tasks.pageSize(size)}
              </option>
            ))}
          </NativeSelect>
        </div>
      </div>

      <div className="flex flex-wrap items-center gap-2">
        <span className="mr-auto text-sm whitespace-nowrap text-muted-foreground tabular-nums md:mr-1">
          {t.tasks.totalCount(total)}
        </span>
        <Button asChild variant="outline" size="sm">
          <a href={reportHref} download title={t.export.button}>
            <FileDown />
            {t.export.button}
          </a>
        </Button>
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
