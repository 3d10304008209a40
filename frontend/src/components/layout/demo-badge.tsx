import { useQuery } from "@tanstack/react-query";
import { FlaskConical } from "lucide-react";
import { Hint } from "@/components/ui/hint";
import { t } from "@/i18n";
import { api } from "@/lib/api";
import { settingsKeys } from "@/lib/query-keys";
import { cn } from "@/lib/utils";

/** Marks a run against the bundled mock gateway; the server says so in its settings answer. */
export function DemoBadge({ className }: { className?: string }) {
  // The same query as the header link's, so the bar still reads the settings once.
  const { data } = useQuery({ queryKey: settingsKeys.current(), queryFn: api.getSettings });
  if (data?.demo !== true) return null;
  return (
    // Beside the logo on wide windows; on narrow ones, where the bar has no room left, it hangs
    // centred on the bar's lower edge.
    <Hint
      content={t.nav.demoHint}
      className={cn(
        "max-sm:absolute max-sm:top-full max-sm:left-1/2 max-sm:-translate-x-1/2 max-sm:-translate-y-1/2 max-sm:rounded-full max-sm:bg-background",
        className,
      )}
    >
      <button
        type="button"
        data-testid="demo-badge"
        className={cn(
          "inline-flex h-7 shrink-0 items-center gap-1 whitespace-nowrap rounded-full border px-2.5 text-xs font-semibold",
          "border-purple-500/40 bg-purple-500/15 text-purple-600 dark:text-purple-300",
        )}
      >
        <FlaskConical className="size-3.5" />
        {t.nav.demo}
      </button>
    </Hint>
  );
}
