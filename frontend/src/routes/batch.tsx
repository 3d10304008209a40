import { PageFrame } from "@/components/layout/page-frame";
import { BatchPage } from "@/features/batch";
import { t } from "@/i18n";
import { useLanguage } from "@/stores/language";

export const meta = () => [{ title: t.meta.batchTitle }];

export default function BatchRoute() {
  useLanguage();
  return (
    <PageFrame variant="batch">
      <BatchPage />
    </PageFrame>
  );
}
