import { PageFrame } from "@/components/layout/page-frame";
import { SettingsPage } from "@/features/settings";
import { t } from "@/i18n";

export const meta = () => [{ title: t.settings.title }];

export default function PreferencesRoute() {
  return (
    <PageFrame>
      <SettingsPage />
    </PageFrame>
  );
}
