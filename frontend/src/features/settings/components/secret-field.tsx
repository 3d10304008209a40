import { Eye, EyeOff } from "lucide-react";
import { useState, type ComponentProps } from "react";
import { t } from "@/i18n";
import { TextField } from "./text-field";

type SecretFieldProps = Omit<ComponentProps<typeof TextField>, "type" | "end">;

/** A key input, hidden as dots until its eye button is pressed. */
export function SecretField(props: SecretFieldProps) {
  const [shown, setShown] = useState(false);
  const label = shown ? t.settings.keys.hide : t.settings.keys.show;
  return (
    <TextField
      {...props}
      type={shown ? "text" : "password"}
      autoComplete="new-password"
      className="font-mono"
      end={
        <button
          type="button"
          title={label}
          aria-label={`${label} ${props.label}`}
          onClick={() => setShown((v) => !v)}
          className="flex size-8 cursor-pointer items-center justify-center rounded-md text-muted-foreground transition hover:text-gold-400"
        >
          {shown ? <EyeOff className="size-4" /> : <Eye className="size-4" />}
        </button>
      }
    />
  );
}
