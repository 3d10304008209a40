import { PageHeading } from "@/components/layout/page-heading";
import { t } from "@/i18n";
import { BatchCreateForm } from "./batch-create-form";

export function BatchPage() {
  return (
    <div className="space-y-6">
      <PageHeading first={t.pages.batchHeadingFirst} gold={t.pages.batchHeadingGold}>
        {t.batch.subtitle}
      </PageHeading>
      <BatchCreateForm />
    </div>
  );
}
