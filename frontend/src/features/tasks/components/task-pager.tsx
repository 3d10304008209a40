import {
  Pagination,
  PaginationButton,
  PaginationContent,
  PaginationEllipsis,
  PaginationItem,
  PaginationStep,
} from "@/components/ui/pagination";
import { t } from "@/i18n";
import { pageSpan, pagerItems } from "../lib/pager";

interface TaskPagerProps {
  page: number;
  pages: number;
  pageSize: number;
  total: number;
  onPage: (page: number) => void;
}

export function TaskPager({ page, pages, pageSize, total, onPage }: TaskPagerProps) {
  const { first, last } = pageSpan(page, pageSize, total);
  return (
    <div className="flex flex-col items-center justify-between gap-3 pt-4 sm:flex-row">
      <p className="text-xs text-muted-foreground tabular-nums">{t.tasks.pagerLine(first, last, total)}</p>
      <Pagination className="sm:justify-end">
        <PaginationContent>
          <PaginationItem>
            <PaginationStep
              direction="previous"
              label={t.tasks.previous}
              disabled={page <= 1}
              onClick={() => onPage(page - 1)}
            />
          </PaginationItem>
          {pagerItems(page, pages).map((item, i) => (
            <PaginationItem key={item === "gap" ? `gap-${i}` : item}>
              {item === "gap" ? (
                <PaginationEllipsis label={t.tasks.morePages} />
              ) : (
                <PaginationButton isActive={item === page} onClick={() => onPage(item)}>
                  {item}
                </PaginationButton>
              )}
            </PaginationItem>
          ))}
          <PaginationItem>
            <PaginationStep
              direction="next"
              label={t.tasks.next}
              disabled={page >= pages}
              onClick={() => onPage(page + 1)}
            />
          </PaginationItem>
        </PaginationContent>
      </Pagination>
    </div>
  );
}
