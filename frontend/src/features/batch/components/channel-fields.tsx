import type { ProviderOption } from "@/lib/providers";
import { t } from "@/i18n";
import {
  channelChoices,
  channelOf,
  durationChoices,
  modelChoices,
  ratioChoices,
  switchDefaults,
} from "../lib/channel-rules";
import { NO_STYLE, STYLE_OPTIONS, type BatchDefaults } from "../lib/options";
import { ChoiceSelect } from "./choice-select";
import { Field } from "./field";

export interface ChannelFieldLabels {
  channel: string;
  model: string;
  duration: string;
  ratio: string;
  style: string;
}

interface ChannelFieldsProps {
  idPrefix: string;
  /** The style in its choice form: "none" for no style. */
  values: BatchDefaults;
  channels: readonly ProviderOption[];
  labels: ChannelFieldLabels;
  onChange: (values: BatchDefaults) => void;
}

/**
 * Channel, model, duration, ratio and style, each offering what the chosen channel takes. A value
 * the channel does not offer (from a CSV row, say) stays shown, marked, until it is changed.
 */
export function ChannelFields({ idPrefix, values, channels, labels, onChange }: ChannelFieldsProps) {
  const channel = channelOf(channels, values.provider);
  const durations = durationChoices(channel);
  const id = (name: string) => `${idPrefix}-${name}`;
  return (
    <>
      <Field id={id("channel")} label={labels.channel}>
        <ChoiceSelect
          id={id("channel")}
          value={values.provider}
          choices={channelChoices(channels)}
          unlistedLabel={values.provider}
          onChange={(provider) => onChange(switchDefaults(values, provider, channels))}
        />
      </Field>
      <Field id={id("model")} label={labels.model}>
        <ChoiceSelect
          id={id("model")}
          value={values.model}
          choices={modelChoices(channel)}
          unlistedLabel={values.model}
          onChange={(model) => onChange({ ...values, model })}
        />
      </Field>
      <Field id={id("duration")} label={labels.duration}>
        <ChoiceSelect
          id={id("duration")}
          value={String(values.duration)}
          choices={durations}
          unlistedLabel={t.batch.seconds(values.duration)}
          disabled={durations.length === 1 && durations[0]?.value === String(values.duration)}
          onChange={(v) => onChange({ ...values, duration: Number(v) })}
        />
      </Field>
      <Field id={id("ratio")} label={labels.ratio}>
        <ChoiceSelect
          id={id("ratio")}
          value={values.aspectRatio}
          choices={ratioChoices(channel)}
          unlistedLabel={values.aspectRatio}
          onChange={(aspectRatio) => onChange({ ...values, aspectRatio })}
        />
      </Field>
      <Field id={id("style")} label={labels.style}>
        <ChoiceSelect
          id={id("style")}
          value={values.style}
          choices={STYLE_OPTIONS}
          unlistedLabel={values.style}
          disabled={!!channel && !channel.supportsStyle && values.style === NO_STYLE}
          onChange={(style) => onChange({ ...values, style })}
        />
      </Field>
    </>
  );
}
