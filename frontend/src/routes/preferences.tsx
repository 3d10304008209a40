import { PageFrame } from "@/components/layout/page-frame";
import { SettingsPage } from "@/features/settings";
import { t } from "@/i18n";
import { useLanguage } from "@/stores/language";

export const meta = () => [{ title: t.settings.title }];

export default function PreferencesRoute() {
  useLanguage();
  return (
    <PageFrame>
      <SettingsPage />
    </PageFrame>
  );
}
