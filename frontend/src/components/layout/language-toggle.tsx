import { Languages } from "lucide-react";
import { LANGUAGE_NAMES, t } from "@/i18n";
import { cn } from "@/lib/utils";
import { setLanguage, useLanguage } from "@/stores/language";

interface LanguageToggleProps {
  /** "icon": a round button beside the theme toggle; "row": a full-width line in the narrow-screen menu. */
  variant?: "icon" | "row";
  className?: string;
}

/** Switches between Chinese and English; it names the language a press leads to, in that language. */
export function LanguageToggle({ variant = "icon", className }: LanguageToggleProps) {
  const other = useLanguage() === "en" ? "zh-CN" : "en";
  const name = LANGUAGE_NAMES[other];
  const label = t.language.toOther;
  const press = () => void setLanguage(other);

  if (variant === "row") {
    return (
      <button
        type="button"
        title={label}
        onClick={press}
        className={cn(
          "flex w-full cursor-pointer items-center gap-3 rounded-xl px-3 py-2.5 text-sm font-medium text-muted-foreground transition hover:bg-accent",
          className,
        )}
      >
        <Languages className="size-4" />
        <span lang={other}>{name.long}</span>
      </button>
    );
  }
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={press}
      className={cn(
        "glass flex size-9 cursor-pointer items-center justify-center rounded-full text-xs font-semibold text-muted-foreground transition hover:border-gold-400/40 hover:text-gold-400",
        className,
      )}
    >
      <span lang={other}>{name.short}</span>
    </button>
  );
}
