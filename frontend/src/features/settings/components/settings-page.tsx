import { RefreshCw, ServerCrash } from "lucide-react";
import { Link } from "react-router";
import { PageHeading } from "@/components/layout/page-heading";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Skeleton } from "@/components/ui/skeleton";
import { NotificationsCard } from "@/features/notifications";
import { t } from "@/i18n";
import { useSettings } from "../api/use-settings";
import { AccessKeyCard } from "./access-key-card";
import { SettingsForm } from "./settings-form";

import WebhooksCard from "./webhooks-card";

function Loading() {
  return (
    <div className="grid gap-6 lg:grid-cols-2" aria-busy="true">
      {[0, 1, 2, 3].map((i) => (
        <Card key={i} className="space-y-4 p-5">
          <Skeleton className="h-5 w-32" />
          <Skeleton className="h-10 w-full" />
          <Skeleton className="h-10 w-full" />
        </Card>
      ))}
    </div>
  );
}

function LoadFailed({ onRetry, error }: { onRetry: () => void; error: string }) {
  return (
    <Card className="flex flex-col items-center gap-3 px-6 py-12 text-center">
      <ServerCrash className="size-10 text-red-500/80" />
      <p className="font-semibold">{t.settings.loadFailed}</p>
      <p className="text-sm text-muted-foreground">{error || t.settings.loadFailedText}</p>
      <Button variant="outline" onClick={onRetry}>
        <RefreshCw />
        {t.settings.retry}
      </Button>
    </Card>
  );
}

export function SettingsPage() {
  const query = useSettings();
  // The form is filled once from the first answer; later reads (after a save) reach it through
  // the save itself, so a read in the background never overwrites what is being typed.
  return (
    <div className="space-y-8">
      <PageHeading first={t.settings.headingFirst} gold={t.settings.headingGold} className="animate-fade-up">
        {t.settings.sub}{" "}
        <Link className="text-gold-400 underline-offset-4 hover:underline" to="/api-docs">
          {t.apiDocs.link}
        </Link>
      </PageHeading>
      <AccessKeyCard />
      {query.data ? (
        <SettingsForm settings={query.data} />
      ) : query.isError ? (
        <LoadFailed onRetry={() => void query.refetch()} error={query.error.message} />
      ) : (
        <Loading />
      )}
      <NotificationsCard />
      {query.data && <WebhooksCard webhooks={query.data.webhooks} />}
    </div>
  );
}
