import { RefreshCw, ServerOff, Wifi, WifiOff } from "lucide-react";
import { Hint } from "@/components/ui/hint";
import { language, t } from "@/i18n";
import { reachability, useReachability } from "@/lib/reachability";
import { cn } from "@/lib/utils";
import { useAuthStore } from "@/stores/auth";
import { useConnectionCheck } from "../hooks/use-connection-check";

const pill =
  "inline-flex h-8 items-center gap-1.5 whitespace-nowrap rounded-full border px-3 text-xs font-medium transition";

interface ConnectionStatusProps {
  className?: string;
  align?: "start" | "center" | "end";
}

export function ConnectionStatus({ className, align = "center" }: ConnectionStatusProps) {
  const apiKey = useAuthStore((s) => s.apiKey);
  const isConnected = useAuthStore((s) => s.isConnected);
  const lastChecked = useAuthStore((s) => s.lastChecked);
  const { checking, check } = useConnectionCheck();
  const reachable = useReachability((s) => s.reachable);

  // The program not answering is told apart from the key: it is not the key's fault.
  if (!reachable) {
    return (
      <Hint content={t.reachability.title} align={align} className={className}>
        <button
          type="button"
          onClick={() => void reachability.retryNow()}
          className={cn(pill, "cursor-pointer border-red-500/30 bg-red-500/10 text-red-500 hover:bg-red-500/15")}
        >
          <ServerOff className="size-3.5" />
          {t.connection.unreachable}
        </button>
      </Hint>
    );
  }

  if (!apiKey) {
    return (
      <Hint content={t.connection.unsetTip} align={align} className={className}>
        <button type="button" className={cn(pill, "border-border text-muted-foreground")}>
          <WifiOff className="size-3.5" />
          {t.connection.unset}
        </button>
      </Hint>
    );
  }

  const Icon = checking ? RefreshCw : isConnected ? Wifi : WifiOff;
  return (
    <Hint
      align={align}
      className={className}
      content={
        <>
          <span className="block">{isConnected ? t.connection.okTip : t.connection.failTip}</span>
          {lastChecked !== null && (
            <span className="mt-0.5 block text-muted-foreground">
              {t.connection.lastChecked}
              {new Date(lastChecked).toLocaleTimeString(language)}
            </span>
          )}
        </>
      }
    >
      <button
        type="button"
        onClick={() => void check()}
        className={cn(
          pill,
          "cursor-pointer",
          isConnected
            ? "border-emerald-500/30 bg-emerald-500/10 text-emerald-500 hover:bg-emerald-500/15"
            : "border-yellow-500/30 bg-yellow-500/10 text-yellow-500 hover:bg-yellow-500/15",
        )}
      >
        <Icon className={cn("size-3.5", checking && "animate-spin")} />
        {isConnected ? t.connection.connected : t.connection.disconnected}
      </button>
    </Hint>
  );
}
