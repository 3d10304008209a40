import type { HeaderSettings, ProviderConfig, Settings, SettingsUpdate } from "@/lib/types";
import type { SettingsFormValues } from "./form-values";

function headerOf(values: SettingsFormValues): HeaderSettings {
  return { linkUrl: values.linkUrl, linkText: values.linkText, qrcodeUrl: values.qrcodeUrl };
}

function sameHeader(stored: HeaderSettings | null | undefined, next: HeaderSettings): boolean {
  const s = stored ?? {};
  return (
    (s.linkUrl ?? "") === next.linkUrl && (s.linkText ?? "") === next.linkText && (s.qrcodeUrl ?? "") === next.qrcodeUrl
  );
}

/**
 * The POST /settings body for a checked form. The scalar settings are always sent, the keys as
 * they stand (a masked key sent back unchanged keeps the stored key). A provider entry and the
 * header each replace their stored record whole, so they are sent only when changed, and then
 * with every stored member they carry.
 */
export function buildSettingsUpdate(stored: Settings, values: SettingsFormValues): SettingsUpdate {
  const update: SettingsUpdate = {
    mKey: values.mKey,
    zKey: values.zKey,
    llmBaseUrl: values.llmBaseUrl,
    llmApiKey: values.llmApiKey,
    videoDir: values.videoDir,
    thumbDir: values.thumbDir,
    imageDir: values.imageDir,
    serverPort: Number(values.serverPort.trim()),
    pollIntervalSec: Number(values.pollIntervalSec.trim()),
  };

  const catalogue = stored.providers ?? {};
  const providers: Record<string, ProviderConfig> = {};
  for (const row of values.providers) {
    const entry = catalogue[row.name];
    if (!entry || (entry.enabled === true) === row.enabled) continue;
    providers[row.name] = { ...entry, enabled: row.enabled };
  }
  if (Object.keys(providers).length > 0) update.providers = providers;

  const header = headerOf(values);
  if (!sameHeader(stored.header, header)) update.header = { ...stored.header, ...header };
  return update;
}

/** True when saving `values` changes a setting that the program reads only at start. */
export function needsRestart(stored: Settings, values: SettingsFormValues): boolean {
  return Number(values.serverPort.trim()) !== stored.serverPort;
}
