import { Sparkles } from "lucide-react";
import { useId } from "react";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Label } from "@/components/ui/label";
import { Textarea } from "@/components/ui/textarea";
import { t } from "@/i18n";
import { cn } from "@/lib/utils";
import { PROMPT_MAX, promptLength } from "../lib/form";

interface PromptCardProps {
  value: string;
  error?: string;
  onChange: (value: string) => void;
}

// Above this many characters the counter turns gold, a warning before the limit.
const COUNTER_WARN = 1800;

export function PromptCard({ value, error, onChange }: PromptCardProps) {
  const id = useId();
  const length = promptLength(value);
  return (
    <div className="group/prompt relative rounded-2xl">
      <Card>
        <CardHeader>
          <CardTitle className="flex items-center gap-2">
            <Sparkles className="size-4 text-gold-400" />
            {t.create.promptCard}
          </CardTitle>
        </CardHeader>
        <CardContent className="space-y-2">
          <Label htmlFor={id}>{t.create.promptLabel}</Label>
          <Textarea
            id={id}
            name="prompt"
            value={value}
            onChange={(e) => onChange(e.target.value)}
            placeholder={t.create.promptPlaceholder}
            aria-invalid={error ? true : undefined}
            className="min-h-36 resize-y leading-relaxed"
          />
          {error && (
            <p role="alert" className="text-sm text-red-500">
              {error}
            </p>
          )}
          <div className="flex items-center gap-3">
            <div className="h-1 flex-1 overflow-hidden rounded-full bg-muted">
              <div
                className="h-full rounded-full bg-gradient-to-r from-gold-400 to-gold-500 transition-[width] duration-300"
                style={{ width: `${Math.min(100, (length / PROMPT_MAX) * 100)}%` }}
              />
            </div>
            <span
              data-testid="prompt-counter"
              className={cn("text-xs tabular-nums", length > COUNTER_WARN ? "text-gold-400" : "text-muted-foreground")}
            >
              {length}/{PROMPT_MAX}
            </span>
          </div>
        </CardContent>
      </Card>
      {/* A gold border that runs round the card while the prompt has focus: a strip of two equal
          halves slides through the ring, so its end looks like its start. */}
      <div
        aria-hidden
        data-testid="prompt-glow"
        className="focus-ring z-10 rounded-2xl opacity-0 transition-opacity duration-300 group-focus-within/prompt:opacity-100"
      >
        <div className="absolute inset-y-0 left-0 w-[200%] bg-[linear-gradient(90deg,var(--gold-300),var(--gold-500)_12.5%,transparent_25%,var(--gold-400)_37.5%,var(--gold-300)_50%,var(--gold-500)_62.5%,transparent_75%,var(--gold-400)_87.5%,var(--gold-300))] group-focus-within/prompt:animate-shimmer" />
      </div>
    </div>
  );
}
