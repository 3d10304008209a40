import { AlertTriangle, CheckCircle2, Clock, Loader2, XCircle, type LucideIcon } from "lucide-react";
import { Badge, type badgeVariants } from "@/components/ui/badge";
import { t } from "@/i18n";
import type { VariantProps } from "class-variance-authority";
import type { BatchRow, RowStatus } from "../lib/row";

type Tone = NonNullable<VariantProps<typeof badgeVariants>["tone"]>;

const LOOKS: Record<RowStatus, { tone: Tone; icon: LucideIcon; spin?: boolean }> = {
  pending: { tone: "grey", icon: Clock },
  uploading: { tone: "blue", icon: Loader2, spin: true },
  submitted: { tone: "yellow", icon: Loader2, spin: true },
  success: { tone: "green", icon: CheckCircle2 },
  error: { tone: "red", icon: XCircle },
};

/** The row's state; a waiting row its channel would refuse reads "needs fixing" instead of waiting. */
export function RowStatusBadge({ row, problem }: { row: Pick<BatchRow, "_status" | "_error">; problem?: string }) {
  if (problem && row._status === "pending") {
    return (
      <Badge tone="yellow" data-status="invalid">
        <AlertTriangle />
        {t.batch.needsFix}
      </Badge>
    );
  }
  const { tone, icon: Icon, spin } = LOOKS[row._status];
  return (
    <Badge
      tone={tone}
      data-status={row._status}
      title={row._status === "error" ? row._error : undefined}
      className={row._status === "error" ? "cursor-help" : undefined}
    >
      <Icon className={spin ? "animate-spin" : undefined} />
      {t.batch.status[row._status]}
    </Badge>
  );
}
