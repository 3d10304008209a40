import { PageFrame } from "@/components/layout/page-frame";
import { Dashboard } from "@/features/dashboard";
import { t } from "@/i18n";

export const meta = () => [{ title: t.meta.appTitle }];

export default function HomeRoute() {
  return (
    <PageFrame>
      <Dashboard />
    </PageFrame>
  );
}
