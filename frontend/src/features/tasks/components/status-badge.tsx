import { Badge } from "@/components/ui/badge";
import { Spin } from "@/components/ui/spin";
import { statusDisplay } from "../lib/status";

export function StatusBadge({ status, className }: { status: unknown; className?: string }) {
  const { label, tone, icon: Icon, inFlight, key } = statusDisplay(status);
  return (
    <Badge tone={tone} className={className} data-status={key}>
      {inFlight ? (
        <Spin slow={key === "pending"}>
          <Icon />
        </Spin>
      ) : (
        <Icon />
      )}
      {label}
    </Badge>
  );
}
