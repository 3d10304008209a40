import { useInfiniteQuery } from "@tanstack/react-query";
import { api } from "@/lib/api";
import { libraryKeys } from "@/lib/query-keys";
import type { Task } from "@/lib/types";

/** The largest page the program hands out. */
export const GALLERY_PAGE = 100;

export interface GalleryFilter {
  provider?: string;
  starred?: boolean;
  tag?: string;
  q?: string;
}

/** A finished task whose file the program still keeps. */
export const inGallery = (task: Task) => task.status === "completed" && task.downloadStatus === "completed";

/** Finished tasks, newest first, a page at a time as the grid scrolls. */
export function useGallery(filter: GalleryFilter) {
  const query = { ...filter, status: "completed", limit: GALLERY_PAGE };
  const result = useInfiniteQuery({
    queryKey: libraryKeys.gallery(query),
    queryFn: ({ pageParam }) => api.getTasks({ ...query, offset: pageParam }),
    initialPageParam: 0,
    getNextPageParam: (last) => {
      const next = last.offset + (last.items?.length ?? 0);
      return (last.items?.length ?? 0) > 0 && next < last.total ? next : undefined;
    },
  });
  // Tasks whose file was cleaned up or never downloaded stay in the list without a tile.
  const tasks = result.data?.pages.flatMap((p) => (p.items ?? []).filter(inGallery)) ?? [];
  return { ...result, tasks };
}
