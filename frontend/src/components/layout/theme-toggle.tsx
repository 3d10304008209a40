import { Monitor, Moon, Sun } from "lucide-react";
import { t } from "@/i18n";
import { nextTheme, themeTitleKey, useTheme } from "@/stores/theme";

export function ThemeToggle() {
  const { theme, shown, systemDark, setTheme } = useTheme();
  const title = t.theme[themeTitleKey(theme, systemDark)];
  const Icon = theme === "system" ? Monitor : shown === "dark" ? Sun : Moon;
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={() => setTheme(nextTheme(theme))}
      className="glass relative flex size-9 cursor-pointer items-center justify-center rounded-full text-muted-foreground transition hover:border-gold-400/40 hover:text-gold-400"
    >
      <Icon className="size-4" />
      {theme === "system" && (
        <span className="absolute top-1 right-1 size-1.5 rounded-full bg-gold-400 shadow-[0_0_6px_var(--gold-400)]" />
      )}
    </button>
  );
}
