import type { LucideIcon } from "lucide-react";
import type { MouseEvent } from "react";
import { Button } from "@/components/ui/button";
import { Hint } from "@/components/ui/hint";
import { Spin } from "@/components/ui/spin";
import { cn } from "@/lib/utils";

interface IconActionProps {
  label: string;
  icon: LucideIcon;
  onPress: () => void;
  disabled?: boolean;
  spinning?: boolean;
  tone?: "default" | "gold" | "danger";
}

/** A small icon button named by its tooltip; pressing it never reaches the card beneath. */
export function IconAction({ label, icon: Icon, onPress, disabled, spinning, tone = "default" }: IconActionProps) {
  const press = (event: MouseEvent) => {
    event.stopPropagation();
    onPress();
  };
  return (
    <Hint content={label} align="end">
      <Button
        variant="ghost"
        size="icon-sm"
        aria-label={label}
        disabled={disabled}
        onClick={press}
        className={cn(
          "rounded-lg",
          tone === "gold" && "text-gold-400 hover:bg-gold-400/10 hover:text-gold-300",
          tone === "danger" && "hover:bg-red-500/10 hover:text-red-500",
        )}
      >
        {spinning ? (
          <Spin>
            <Icon />
          </Spin>
        ) : (
          <Icon />
        )}
      </Button>
    </Hint>
  );
}
