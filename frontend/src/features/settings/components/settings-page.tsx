import { RefreshCw, ServerCrash } from "lucide-react";
import { lazy } from "react";
import { Link } from "react-router";
import { NearView } from "@/components/layout/near-view";
import { PageHeading } from "@/components/layout/page-heading";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Skeleton } from "@/components/ui/skeleton";
import { loadNotificationsCard } from "@/features/notifications";
import { t } from "@/i18n";
import { useSettings } from "../api/use-settings";
import { AccessKeyCard } from "./access-key-card";
import { SettingsForm } from "./settings-form";

// All three sit below the form, out of a first look at the page.
const NotificationsCard = lazy(() => loadNotificationsCard().then((m) => ({ default: m.NotificationsCard })));
const WebhooksCard = lazy(() => import("./webhooks-card"));
const CostsCard = lazy(() => import("./costs-card"));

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
      {query.data && (
        <NearView placeholderClassName="h-64">
          <CostsCard catalogue={query.data.providers} />
        </NearView>
      )}
      {/* Placed once the form's height is known: under the shorter skeleton it would count as near. */}
      {!query.isPending && (
        <NearView placeholderClassName="h-48">
          <NotificationsCard />
        </NearView>
      )}
      {query.data && (
        <NearView>
          <WebhooksCard webhooks={query.data.webhooks} />
        </NearView>
      )}
    </div>
  );
}
