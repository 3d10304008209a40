import { lazy, Suspense, useCallback, useState } from "react";
import { useAddressParams } from "@/hooks/use-address-params";
import { PageHeading } from "@/components/layout/page-heading";
import { Spinner } from "@/components/ui/spinner";
import { t } from "@/i18n";
import { CleanupButton } from "@/features/library";
import { useSearchTerm } from "@/hooks/use-search-term";
import { useGallery, type GalleryFilter } from "../api/use-gallery";
import { GalleryFilters } from "./gallery-filters";
import { GalleryGrid } from "./gallery-grid";

const FullView = lazy(() => import("./full-view").then((m) => ({ default: m.FullView })));

/** The filters live in the address, so a reload or the back button keeps them. */
function useFilter(): [GalleryFilter, (change: Partial<GalleryFilter>) => void] {
  const [params, setParams] = useAddressParams();
  const filter: GalleryFilter = {
    provider: params.get("provider") || undefined,
    tag: params.get("tag") || undefined,
    starred: params.get("starred") === "1" || undefined,
  };
  const change = (next: Partial<GalleryFilter>) =>
    setParams(
      (prev) => {
        const out = new URLSearchParams(prev);
        for (const [key, value] of Object.entries(next)) {
          if (value === undefined || value === false || value === "") out.delete(key);
          else out.set(key, value === true ? "1" : String(value));
        }
        return out;
      },
      { replace: true },
    );
  return [filter, change];
}

export function GalleryPage() {
  const [filter, change] = useFilter();
  const search = useSearchTerm();
  const gallery = useGallery({ ...filter, q: search.term || undefined });
  const [open, setOpen] = useState<number | null>(null);
  const { hasNextPage, isFetchingNextPage, fetchNextPage } = gallery;
  const more = useCallback(() => {
    if (!isFetchingNextPage) void fetchNextPage();
  }, [isFetchingNextPage, fetchNextPage]);
  const filtered = !!(filter.provider || filter.tag || filter.starred || search.term);

  return (
    <div className="space-y-6">
      <div className="flex flex-wrap items-end justify-between gap-3">
        <PageHeading first={t.library.galleryFirst} gold={t.library.galleryGold}>
          {t.library.gallerySub}
        </PageHeading>
        <CleanupButton />
      </div>
      <GalleryFilters
        filter={filter}
        search={search.input}
        onSearch={search.setInput}
        onClearSearch={search.clear}
        onChange={change}
      />
      {gallery.isPending ? (
        <div className="py-24">
          <Spinner />
        </div>
      ) : gallery.isError ? (
        <p role="alert" className="py-16 text-center text-sm text-red-500 dark:text-red-400">
          {`${t.library.loadFailed}: ${gallery.error.message}`}
        </p>
      ) : gallery.tasks.length === 0 && !hasNextPage ? (
        <p className="py-16 text-center text-sm text-muted-foreground">
          {filtered ? t.library.emptyFiltered : t.library.empty}
        </p>
      ) : (
        <GalleryGrid tasks={gallery.tasks} hasMore={!!hasNextPage} onMore={more} onOpen={setOpen} />
      )}
      {isFetchingNextPage && <p className="text-center text-xs text-muted-foreground">{t.library.loadingMore}</p>}
      {open !== null && (
        <Suspense fallback={null}>
          <FullView tasks={gallery.tasks} index={open} onIndex={setOpen} />
        </Suspense>
      )}
    </div>
  );
}
