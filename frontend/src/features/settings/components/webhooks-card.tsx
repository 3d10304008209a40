import { Plus, Send, Trash2, Webhook } from "lucide-react";
import { useEffect, useId, useState } from "react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { NativeSelect } from "@/components/ui/native-select";
import { t } from "@/i18n";
import type { WebhookResult, WebhookTarget, WebhookTestResult } from "@/lib/types";
import { useSaveWebhooks, useTestWebhook, useWebhookResults } from "../api/use-webhooks";
import {
  MAX_WEBHOOKS,
  WEBHOOK_EVENTS,
  WEBHOOK_FORMATS,
  newWebhook,
  toggleEvent,
  webhookProblem,
} from "../lib/webhooks";
import { SectionCard } from "./section-card";

interface Row {
  key: number;
  target: WebhookTarget;
}

let nextKey = 0;
const rowsOf = (targets: WebhookTarget[] | undefined): Row[] =>
  (targets ?? []).map((target) => ({ key: ++nextKey, target }));
const message = (err: unknown) => (err instanceof Error ? err.message : String(err));

function resultText(r: WebhookTestResult & { event?: string; attempt?: number; at?: string }): string {
  const when = r.at ? new Date(r.at).toLocaleString() : "";
  const what = r.success
    ? t.settings.webhooks.resultOk(r.status)
    : t.settings.webhooks.resultFailed(r.error || `HTTP ${r.status}`);
  return [
    when,
    r.event && t.settings.webhooks.eventNames[r.event as keyof typeof t.settings.webhooks.eventNames],
    what,
    r.attempt && r.attempt > 1 ? t.settings.webhooks.attempt(r.attempt) : "",
  ]
    .filter(Boolean)
    .join(" · ");
}

function TargetRow({
  index,
  target,
  last,
  onChange,
  onRemove,
}: {
  index: number;
  target: WebhookTarget;
  last: WebhookResult | undefined;
  onChange: (t: WebhookTarget) => void;
  onRemove: () => void;
}) {
  const id = useId();
  const test = useTestWebhook();
  const [tested, setTested] = useState<WebhookTestResult | null>(null);
  const problem = webhookProblem(target.url);
  const shown = tested ?? last;

  const sendTest = () =>
    test.mutate(target, {
      onSuccess: (r) => setTested(r),
      onError: (err) => setTested({ success: false, status: 0, error: message(err) }),
    });

  return (
    <fieldset className="space-y-3 rounded-xl border border-border p-4" data-testid="webhook-row">
      <legend className="px-1 text-xs text-muted-foreground">{t.settings.webhooks.target(index + 1)}</legend>
      <div className="grid gap-3 sm:grid-cols-[1fr_10rem]">
        <div className="space-y-1.5">
          <Label htmlFor={`${id}-url`}>{t.settings.webhooks.url}</Label>
          <Input
            id={`${id}-url`}
            type="url"
            inputMode="url"
            placeholder="https://ntfy.sh/my-topic"
            value={target.url}
            aria-invalid={target.url !== "" && problem !== null}
            onChange={(e) => onChange({ ...target, url: e.target.value })}
          />
          {target.url !== "" && problem && (
            <p className="text-xs text-red-500">{t.settings.webhooks.problems[problem]}</p>
          )}
        </div>
        <div className="space-y-1.5">
          <Label htmlFor={`${id}-format`}>{t.settings.webhooks.format}</Label>
          <NativeSelect
            id={`${id}-format`}
            value={target.format}
            onChange={(e) => onChange({ ...target, format: e.target.value as WebhookTarget["format"] })}
          >
            {WEBHOOK_FORMATS.map((f) => (
              <option key={f} value={f}>
                {t.settings.webhooks.formats[f]}
              </option>
            ))}
          </NativeSelect>
        </div>
      </div>
      <div className="flex flex-wrap gap-x-5 gap-y-2" role="group" aria-label={t.settings.webhooks.events}>
        {WEBHOOK_EVENTS.map((e) => (
          <label key={e} className="flex items-center gap-2 text-sm">
            <input
              type="checkbox"
              className="size-4 accent-[var(--gold-400)]"
              checked={target.events.includes(e)}
              onChange={(ev) => onChange({ ...target, events: toggleEvent(target.events, e, ev.target.checked) })}
            />
            {t.settings.webhooks.eventNames[e]}
          </label>
        ))}
      </div>
      <div className="space-y-1.5">
        <Label htmlFor={`${id}-secret`}>{t.settings.webhooks.secret}</Label>
        <Input
          id={`${id}-secret`}
          type="password"
          autoComplete="off"
          placeholder={t.settings.webhooks.secretPlaceholder}
          value={target.secret}
          onChange={(e) => onChange({ ...target, secret: e.target.value })}
        />
      </div>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <p className="min-w-0 text-xs text-muted-foreground" data-testid="webhook-result" aria-live="polite">
          {shown ? (
            <span className={shown.success ? "text-green-500" : "text-red-500"}>{resultText(shown)}</span>
          ) : (
            t.settings.webhooks.noResult
          )}
        </p>
        <div className="flex gap-2">
          <Button
            type="button"
            variant="outline"
            size="sm"
            disabled={problem !== null || test.isPending}
            onClick={sendTest}
          >
            <Send />
            {test.isPending ? t.settings.webhooks.testing : t.settings.webhooks.test}
          </Button>
          <Button
            type="button"
            variant="destructive-outline"
            size="sm"
            onClick={onRemove}
            aria-label={t.settings.webhooks.remove(index + 1)}
          >
            <Trash2 />
          </Button>
        </div>
      </div>
    </fieldset>
  );
}

/** The webhook targets: edited here, saved as a whole list on their own button. */
export default function WebhooksCard({ webhooks }: { webhooks: WebhookTarget[] | undefined }) {
  const [rows, setRows] = useState<Row[]>(() => rowsOf(webhooks));
  const [dirty, setDirty] = useState(false);
  const [refusal, setRefusal] = useState("");
  const save = useSaveWebhooks();
  const results = useWebhookResults();

  // A fresh read (after a save) comes in only while nothing is being edited.
  useEffect(() => {
    if (!dirty) setRows(rowsOf(webhooks));
  }, [webhooks, dirty]);

  const change = (next: Row[]) => {
    setRows(next);
    setDirty(true);
    setRefusal("");
  };
  const invalid = rows.some((r) => webhookProblem(r.target.url) !== null);

  const onSave = () =>
    save.mutate(
      rows.map((r) => ({ ...r.target, url: r.target.url.trim() })),
      {
        onSuccess: () => {
          setDirty(false);
          toast.success(t.settings.webhooks.saved);
        },
        onError: (err) => {
          setRefusal(message(err));
          toast.error(t.settings.webhooks.saveFailed, { description: message(err) });
        },
      },
    );

  return (
    <SectionCard icon={Webhook} title={t.settings.webhooks.title} description={t.settings.webhooks.description}>
      {rows.length === 0 && <p className="text-sm text-muted-foreground">{t.settings.webhooks.none}</p>}
      {rows.map((row, i) => (
        <TargetRow
          key={row.key}
          index={i}
          target={row.target}
          last={results.data?.results.find((r) => r.id === row.target.id)}
          onChange={(target) => change(rows.map((r) => (r.key === row.key ? { ...r, target } : r)))}
          onRemove={() => change(rows.filter((r) => r.key !== row.key))}
        />
      ))}
      {refusal && (
        <p role="alert" className="text-sm text-red-500">
          {refusal}
        </p>
      )}
      <div className="flex flex-wrap items-center justify-between gap-3">
        <Button
          type="button"
          variant="outline"
          size="sm"
          disabled={rows.length >= MAX_WEBHOOKS}
          onClick={() => change([...rows, { key: ++nextKey, target: newWebhook() }])}
        >
          <Plus />
          {rows.length >= MAX_WEBHOOKS ? t.settings.webhooks.full(MAX_WEBHOOKS) : t.settings.webhooks.add}
        </Button>
        <Button type="button" size="sm" disabled={!dirty || invalid || save.isPending} onClick={onSave}>
          {save.isPending ? t.settings.webhooks.saving : t.settings.webhooks.save}
        </Button>
      </div>
    </SectionCard>
  );
}
