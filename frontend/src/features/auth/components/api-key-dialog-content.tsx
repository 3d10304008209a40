import { CheckCircle2, Eye, EyeOff, KeyRound } from "lucide-react";
import { useEffect, useState, type ChangeEvent, type RefObject } from "react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { t } from "@/i18n";
import { useAuthStore } from "@/stores/auth";
import { acceptsMaskedEdit, keyProblem, maskKey } from "../lib/mask-key";

const SECOND_TEST_DELAY_MS = 500;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

interface ApiKeyDialogContentProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  returnFocusTo: RefObject<HTMLButtonElement | null>;
}

export default function ApiKeyDialogContent({ open, onOpenChange, returnFocusTo }: ApiKeyDialogContentProps) {
  const apiKey = useAuthStore((s) => s.apiKey);
  const isConnected = useAuthStore((s) => s.isConnected);
  const [input, setInput] = useState("");
  const [shown, setShown] = useState(false);
  const [saving, setSaving] = useState(false);
  // True while the field holds the saved key as it was loaded: only then is it shown masked.
  const [holdsSaved, setHoldsSaved] = useState(false);

  // Each opening starts from the stored key, hidden.
  useEffect(() => {
    if (!open) return;
    const saved = useAuthStore.getState().apiKey;
    setInput(saved);
    setHoldsSaved(saved !== "");
    setShown(false);
  }, [open]);

  const masked = holdsSaved && !shown;

  const onChange = (e: ChangeEvent<HTMLInputElement>) => {
    const next = e.target.value;
    // The masked form is not the key: editing it would save stars.
    if (masked && !acceptsMaskedEdit(next)) {
      toast.info(t.apiKey.revealFirst);
      return;
    }
    setInput(next);
    setHoldsSaved(false);
  };

  const save = async () => {
    const key = input.trim();
    const problem = keyProblem(key);
    if (problem) {
      toast.error(problem === "empty" ? t.apiKey.emptyKey : t.apiKey.tooShort);
      return;
    }
    setSaving(true);
    const auth = useAuthStore.getState();
    auth.setApiKey(key);
    await sleep(SECOND_TEST_DELAY_MS);
    const ok = await auth.checkConnection();
    setSaving(false);
    if (ok) {
      toast.success(t.apiKey.savedOk);
      onOpenChange(false);
    } else {
      toast.error(t.apiKey.connectFailed);
    }
  };

  const clear = () => {
    setInput("");
    useAuthStore.getState().clearApiKey();
    toast.info(t.apiKey.cleared);
    onOpenChange(false);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="sm:max-w-md"
        onCloseAutoFocus={(e) => {
          e.preventDefault();
          returnFocusTo.current?.focus();
        }}
      >
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <span className="flex size-8 items-center justify-center rounded-lg bg-gold-400/15 text-gold-400">
              <KeyRound className="size-4" />
            </span>
            {t.apiKey.title}
          </DialogTitle>
          <DialogDescription>{t.apiKey.description}</DialogDescription>
        </DialogHeader>
        <div className="space-y-2">
          <Label htmlFor="api-key-input">{t.apiKey.label}</Label>
          <div className="relative">
            <Input
              id="api-key-input"
              // A typed key is a password field's dots until the eye shows it; the saved key is
              // shown in its masked form, which tells how long it is and how it ends.
              type={shown || masked ? "text" : "password"}
              value={masked ? maskKey(input) : input}
              onChange={onChange}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !saving) void save();
              }}
              placeholder={t.apiKey.placeholder}
              autoComplete="off"
              data-masked={masked || undefined}
              spellCheck={false}
              className="pr-10 font-mono"
            />
            <button
              type="button"
              onClick={() => setShown((v) => !v)}
              title={shown ? t.apiKey.hide : t.apiKey.show}
              aria-label={shown ? t.apiKey.hide : t.apiKey.show}
              className="absolute top-1/2 right-2 -translate-y-1/2 cursor-pointer rounded-md p-1.5 text-muted-foreground transition hover:text-gold-400"
            >
              {shown ? <EyeOff className="size-4" /> : <Eye className="size-4" />}
            </button>
          </div>
          <p className="text-xs text-muted-foreground">{t.apiKey.hint}</p>
        </div>
        {apiKey && (
          <div className="flex items-center gap-2 rounded-lg bg-muted px-3 py-2 text-sm">
            <span className="text-muted-foreground">{t.apiKey.currentState}</span>
            {isConnected ? (
              <span className="flex items-center gap-1 font-medium text-emerald-500">
                <CheckCircle2 className="size-4" />
                {t.apiKey.connected}
              </span>
            ) : (
              <span className="font-medium text-yellow-500">{t.apiKey.notConnected}</span>
            )}
          </div>
        )}
        <DialogFooter>
          {apiKey && (
            <Button variant="destructive-outline" onClick={clear}>
              {t.apiKey.clear}
            </Button>
          )}
          <Button onClick={() => void save()} disabled={saving}>
            {saving ? t.apiKey.saving : t.apiKey.save}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
