import { t } from "@/i18n";
import { useLanguage } from "@/stores/language";

export const meta = () => [{ title: t.meta.notFoundTitle }];

export default function NotFoundRoute() {
  useLanguage();
  return (
    <div className="flex min-h-dvh items-center justify-center px-6 text-center">
      <div className="flex items-center">
        <h1 className="border-r border-border pr-6 mr-6 text-2xl font-medium leading-[49px]">{t.notFound.code}</h1>
        <h2 className="text-sm font-normal leading-[49px]">{t.notFound.text}</h2>
      </div>
    </div>
  );
}
