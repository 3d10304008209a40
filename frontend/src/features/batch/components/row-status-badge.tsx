import { CheckCircle2, Clock, Loader2, XCircle, type LucideIcon } from "lucide-react";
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

export function RowStatusBadge({ row }: { row: Pick<BatchRow, "_status" | "_error"> }) {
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
