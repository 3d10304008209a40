import { PageFrame } from "@/components/layout/page-frame";
import { PageHeading } from "@/components/layout/page-heading";
import { t } from "@/i18n";

export const meta = () => [{ title: t.meta.batchTitle }];

export default function BatchRoute() {
  return (
    <PageFrame variant="batch">
      <PageHeading first={t.pages.batchHeadingFirst} gold={t.pages.batchHeadingGold} />
    </PageFrame>
  );
}
