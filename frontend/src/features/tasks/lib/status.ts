import { Ban, CheckCircle2, Clock, Loader2, XCircle, type LucideIcon } from "lucide-react";
import type { badgeVariants } from "@/components/ui/badge";
import { t } from "@/i18n";
import type { VariantProps } from "class-variance-authority";

export type StatusKey = "pending" | "submitted" | "processing" | "completed" | "failed" | "cancelled";

export interface StatusDisplay {
  key: StatusKey;
  label: string;
  tone: NonNullable<VariantProps<typeof badgeVariants>["tone"]>;
  icon: LucideIcon;
  inFlight: boolean;
}

// Labels are read when shown, so they follow the chosen language.
const DISPLAYS: Record<StatusKey, Omit<StatusDisplay, "key">> = {
  pending: {
    get label() {
      return t.tasks.status.pending;
    },
    tone: "grey",
    icon: Clock,
    inFlight: true,
  },
  submitted: {
    get label() {
      return t.tasks.status.submitted;
    },
    tone: "blue",
    icon: Loader2,
    inFlight: true,
  },
  processing: {
    get label() {
      return t.tasks.status.processing;
    },
    tone: "yellow",
    icon: Loader2,
    inFlight: true,
  },
  completed: {
    get label() {
      return t.tasks.status.completed;
    },
    tone: "green",
    icon: CheckCircle2,
    inFlight: false,
  },
  failed: {
    get label() {
      return t.tasks.status.failed;
    },
    tone: "red",
    icon: XCircle,
    inFlight: false,
  },
  cancelled: {
    get label() {
      return t.tasks.status.cancelled;
    },
    tone: "grey",
    icon: Ban,
    inFlight: false,
  },
};

/** How a status is shown; anything the table does not know is shown as pending. */
export function statusDisplay(status: unknown): StatusDisplay {
  const key = typeof status === "string" && Object.hasOwn(DISPLAYS, status) ? (status as StatusKey) : "pending";
  return { key, ...DISPLAYS[key] };
}
