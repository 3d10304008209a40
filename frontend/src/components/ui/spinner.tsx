import { Loader2 } from "lucide-react";
import { cn } from "@/lib/utils";

export function Spinner({ className, label }: { className?: string; label?: string }) {
  return (
    <div role="status" aria-label={label} className="flex items-center justify-center">
      <Loader2 className={cn("size-8 animate-spin text-gold-400", className)} />
    </div>
  );
}
