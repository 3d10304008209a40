import { PageFrame } from "@/components/layout/page-frame";
import { Dashboard } from "@/features/dashboard";
import { t } from "@/i18n";
import { useLanguage } from "@/stores/language";

export const meta = () => [{ title: t.meta.appTitle }];

export default function HomeRoute() {
  useLanguage();
  return (
    <PageFrame>
      <Dashboard />
    </PageFrame>
  );
}
