import { PageFrame } from "@/components/layout/page-frame";
import { PageHeading } from "@/components/layout/page-heading";
import { t } from "@/i18n";

export const meta = () => [{ title: t.meta.appTitle }];

export default function CreateRoute() {
  return (
    <PageFrame>
      <PageHeading first={t.pages.createHeadingFirst} gold={t.pages.createHeadingGold} />
    </PageFrame>
  );
}
