import { PageFrame } from "@/components/layout/page-frame";
import { CreatePage } from "@/features/create";
import { t } from "@/i18n";
import { useLanguage } from "@/stores/language";

export const meta = () => [{ title: t.meta.appTitle }];

export default function CreateRoute() {
  useLanguage();
  return (
    <PageFrame>
      <CreatePage />
    </PageFrame>
  );
}
