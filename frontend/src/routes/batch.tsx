import { PageFrame } from "@/components/layout/page-frame";
import { BatchPage } from "@/features/batch";
import { t } from "@/i18n";

export const meta = () => [{ title: t.meta.batchTitle }];

export default function BatchRoute() {
  return (
    <PageFrame variant="batch">
      <BatchPage />
    </PageFrame>
  );
}
