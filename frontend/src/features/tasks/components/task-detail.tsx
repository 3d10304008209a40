import { XCircle } from "lucide-react";
import { Link } from "react-router";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Spinner } from "@/components/ui/spinner";
import { t } from "@/i18n";
import { useTaskQuery } from "../api/get-task";
import { DetailInfoCard } from "./detail-info-card";
import { DetailPreviewCard } from "./detail-preview-card";
import { DetailReferenceCard } from "./detail-reference-card";
import { DetailToolbar } from "./detail-toolbar";

function NotFound() {
  return (
    <Card className="mx-auto flex max-w-md flex-col items-center gap-4 px-6 py-14 text-center">
      <div className="flex size-14 items-center justify-center rounded-2xl border border-red-500/20 bg-red-500/10">
        <XCircle className="size-7 text-red-500" />
      </div>
      <p className="text-base font-medium">{t.tasks.notFound}</p>
      <Button variant="outline" asChild>
        <Link to="/tasks">{t.tasks.backToList}</Link>
      </Button>
    </Card>
  );
}

/** One task, read on its own and kept current by the live updates. */
export function TaskDetail({ id }: { id: string }) {
  const { data: task, isPending, isError, isFetching, refetch } = useTaskQuery(id);

  if (isPending) {
    return (
      <div className="py-24">
        <Spinner />
      </div>
    );
  }
  if (isError || !task) return <NotFound />;

  const refresh = async () => {
    const result = await refetch();
    if (!result.isError) toast.success(t.tasks.refreshed);
  };

  return (
    <div className="space-y-5">
      <DetailToolbar task={task} fetching={isFetching} onRefresh={() => void refresh()} />
      <div className="grid gap-5 lg:grid-cols-2 lg:items-start">
        <DetailPreviewCard task={task} />
        <DetailInfoCard task={task} />
      </div>
      <DetailReferenceCard task={task} />
    </div>
  );
}
