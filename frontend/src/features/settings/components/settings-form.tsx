import { zodResolver } from "@hookform/resolvers/zod";
import { FlaskConical, FolderOpen, KeyRound, Link2, Server, Sparkles, TriangleAlert } from "lucide-react";
import { lazy, useCallback, useRef } from "react";
import { useForm, type Resolver } from "react-hook-form";
import { NearView } from "@/components/layout/near-view";
import { toast } from "@/components/ui/toast";
import { Badge } from "@/components/ui/badge";
import { t } from "@/i18n";
import type { Settings } from "@/lib/types";
import { useSaveSettings } from "../api/use-settings";
import { buildSettingsUpdate, needsRestart } from "../lib/build-update";
import { toFormValues, type SettingsFormValues } from "../lib/form-values";
import { settingsSchema } from "../lib/schema";
import { SaveBar } from "./save-bar";
import { SecretField } from "./secret-field";
import { SectionCard } from "./section-card";
import { TextField } from "./text-field";

// Below the other sections; the values it edits are in the form whether or not it has been shown.
const ProvidersCard = lazy(() => import("./providers-card").then((m) => ({ default: m.ProvidersCard })));

const messageOf = (err: unknown) => (err instanceof Error && err.message) || t.settings.saveFailed;

export function SettingsForm({ settings }: { settings: Settings }) {
  const tx = t.settings;
  // What the form was last filled from: the masks it may send back and the records it edits.
  const stored = useRef(settings);
  const resolver = useCallback<Resolver<SettingsFormValues>>(
    (values, context, options) => zodResolver(settingsSchema(toFormValues(stored.current)))(values, context, options),
    [],
  );
  const form = useForm<SettingsFormValues>({ defaultValues: toFormValues(settings), resolver, mode: "onChange" });
  const { register, handleSubmit, reset, watch, formState } = form;
  const { errors, isDirty } = formState;
  const save = useSaveSettings();

  const onValid = async (values: SettingsFormValues) => {
    try {
      const { message, settings: fresh } = await save.mutateAsync(buildSettingsUpdate(stored.current, values));
      const restart = needsRestart(stored.current, values);
      if (fresh) {
        stored.current = fresh;
        reset(toFormValues(fresh));
      } else {
        reset(values);
      }
      toast.success(message || tx.clean, restart ? { description: tx.restartNote } : undefined);
    } catch (err) {
      toast.error(tx.saveFailed, { description: messageOf(err) });
    }
  };

  const portChanged = isDirty && watch("serverPort").trim() !== String(stored.current.serverPort ?? "");
  const configured = !!settings.mKey || !!settings.zKey;
  // A demo run works without keys: that is no fault to flag.
  const demo = settings.demo === true;
  const providers = watch("providers");

  return (
    <form
      noValidate
      onSubmit={handleSubmit(onValid, () => toast.error(tx.invalid))}
      className="space-y-6"
      data-testid="settings-form"
    >
      <div className="grid items-start gap-6 lg:grid-cols-2">
        <div className="space-y-6">
          <SectionCard
            icon={KeyRound}
            title={tx.keys.title}
            description={tx.keys.description}
            aside={
              demo ? (
                <Badge tone="purple" data-testid="keys-demo">
                  <FlaskConical />
                  {tx.keys.demo}
                </Badge>
              ) : (
                <Badge tone={configured ? "green" : "yellow"}>
                  {configured ? tx.keys.configured : tx.keys.notConfigured}
                </Badge>
              )
            }
          >
            {demo && (
              <p className="rounded-lg border border-purple-500/30 bg-purple-500/10 px-3 py-2 text-xs leading-relaxed text-purple-700 dark:text-purple-300">
                {tx.keys.demoText}
              </p>
            )}
            <SecretField
              label={tx.keys.mKey}
              placeholder={tx.keys.unset}
              hint={tx.keys.mKeyHint}
              error={errors.mKey?.message}
              {...register("mKey")}
            />
            <SecretField
              label={tx.keys.zKey}
              placeholder={tx.keys.unset}
              hint={tx.keys.zKeyHint}
              error={errors.zKey?.message}
              {...register("zKey")}
            />
          </SectionCard>

          <SectionCard icon={FolderOpen} title={tx.folders.title} description={tx.folders.description}>
            <TextField
              label={tx.folders.videoDir}
              className="font-mono text-xs sm:text-sm"
              error={errors.videoDir?.message}
              {...register("videoDir")}
            />
            <TextField
              label={tx.folders.thumbDir}
              className="font-mono text-xs sm:text-sm"
              error={errors.thumbDir?.message}
              {...register("thumbDir")}
            />
            <TextField
              label={tx.folders.imageDir}
              className="font-mono text-xs sm:text-sm"
              error={errors.imageDir?.message}
              {...register("imageDir")}
            />
            <p className="text-xs text-muted-foreground">{tx.folders.restartHint}</p>
          </SectionCard>
        </div>

        <div className="space-y-6">
          <SectionCard icon={Server} title={tx.service.title} description={tx.service.description}>
            <div className="grid gap-4 sm:grid-cols-2">
              <TextField
                label={tx.service.port}
                inputMode="numeric"
                className="tabular-nums"
                error={errors.serverPort?.message}
                {...register("serverPort")}
              />
              <TextField
                label={tx.service.interval}
                inputMode="numeric"
                className="tabular-nums"
                error={errors.pollIntervalSec?.message}
                {...register("pollIntervalSec")}
              />
            </div>
            <p className="text-xs text-muted-foreground">{tx.service.intervalHint}</p>
            <p
              className={
                portChanged
                  ? "flex items-center gap-2 rounded-lg border border-yellow-500/30 bg-yellow-500/10 px-3 py-2 text-xs text-yellow-600 dark:text-yellow-400"
                  : "flex items-center gap-2 text-xs text-muted-foreground"
              }
              data-testid="restart-note"
            >
              <TriangleAlert className="size-3.5 shrink-0" />
              {portChanged ? tx.restartNote : tx.service.portHint}
            </p>
          </SectionCard>

          <SectionCard icon={Sparkles} title={tx.llm.title} description={tx.llm.description}>
            <TextField
              label={tx.llm.baseUrl}
              placeholder={tx.llm.baseUrlPlaceholder}
              hint={tx.llm.baseUrlHint}
              error={errors.llmBaseUrl?.message}
              {...register("llmBaseUrl")}
            />
            <SecretField
              label={tx.llm.apiKey}
              placeholder={tx.keys.unset}
              error={errors.llmApiKey?.message}
              {...register("llmApiKey")}
            />
          </SectionCard>

          <SectionCard icon={Link2} title={tx.header.title} description={tx.header.description}>
            <div className="grid gap-4 sm:grid-cols-[2fr_1fr]">
              <TextField label={tx.header.linkUrl} placeholder="https://" {...register("linkUrl")} />
              <TextField
                label={tx.header.linkText}
                placeholder={tx.header.linkTextPlaceholder}
                {...register("linkText")}
              />
            </div>
            <TextField label={tx.header.qrcodeUrl} placeholder="https://" {...register("qrcodeUrl")} />
          </SectionCard>
        </div>

        <NearView placeholderClassName="h-48 lg:col-span-2">
          <ProvidersCard rows={providers} control={form.control} defaults={settings.defaults} />
        </NearView>
      </div>

      <SaveBar dirty={isDirty} saving={save.isPending} onReset={() => reset(toFormValues(stored.current))} />
    </form>
  );
}
