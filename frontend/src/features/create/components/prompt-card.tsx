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
      {/* A gold border that runs round the card while the prompt has focus. */}
      <div
        aria-hidden
        className="pointer-events-none absolute -inset-px rounded-2xl bg-[linear-gradient(90deg,var(--gold-300),var(--gold-500),transparent,var(--gold-400),var(--gold-300))] bg-[length:200%_100%] p-px opacity-0 transition-opacity duration-300 [mask-composite:exclude] [mask:linear-gradient(#000_0_0)_content-box,linear-gradient(#000_0_0)] group-focus-within/prompt:animate-shimmer group-focus-within/prompt:opacity-100"
      />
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
    </div>
  );
}
