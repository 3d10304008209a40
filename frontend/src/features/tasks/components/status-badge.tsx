import { Badge } from "@/components/ui/badge";
import { cn } from "@/lib/utils";
import { statusDisplay } from "../lib/status";

export function StatusBadge({ status, className }: { status: unknown; className?: string }) {
  const { label, tone, icon: Icon, inFlight, key } = statusDisplay(status);
  return (
    <Badge tone={tone} className={className} data-status={key}>
      <Icon className={cn(inFlight && (key === "pending" ? "animate-[spin_3s_linear_infinite]" : "animate-spin"))} />
      {label}
    </Badge>
  );
}
