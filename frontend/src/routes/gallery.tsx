import { PageFrame } from "@/components/layout/page-frame";
import { GalleryPage } from "@/features/gallery";
import { useHydrated } from "@/hooks/use-hydrated";
import { t } from "@/i18n";
import { useLanguage } from "@/stores/language";
import { Spinner } from "@/components/ui/spinner";

export const meta = () => [{ title: t.library.galleryTitle }];

export default function GalleryRoute() {
  useLanguage();
  // The pre-rendered file knows no filter; the grid waits for the browser's address.
  const hydrated = useHydrated();
  return <PageFrame>{hydrated ? <GalleryPage /> : <Spinner />}</PageFrame>;
}
