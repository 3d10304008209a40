import { ApiDocsPage } from "@/features/api-docs";
import { t } from "@/i18n";
import { useLanguage } from "@/stores/language";

export const meta = () => [{ title: t.apiDocs.title }];

export default function ApiDocsRoute() {
  useLanguage();
  return <ApiDocsPage />;
}
