import { PageFrame } from "@/components/layout/page-frame";
import { CreatePage } from "@/features/create";
import { t } from "@/i18n";

export const meta = () => [{ title: t.meta.appTitle }];

export default function CreateRoute() {
  return (
    <PageFrame>
      <CreatePage />
    </PageFrame>
  );
}
