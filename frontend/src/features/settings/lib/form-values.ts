import type { ProviderConfig, Settings } from "@/lib/types";

/** One catalogue entry as the form shows it: only its switch is edited. */
export interface ProviderRow {
  name: string;
  displayName: string;
  type: string;
  models: number;
  enabled: boolean;
}

/** The form's values. Numbers stay text until they are checked, as the inputs give them. */
export interface SettingsFormValues {
  mKey: string;
  zKey: string;
  llmBaseUrl: string;
  llmApiKey: string;
  videoDir: string;
  thumbDir: string;
  imageDir: string;
  serverPort: string;
  pollIntervalSec: string;
  linkUrl: string;
  linkText: string;
  qrcodeUrl: string;
  providers: ProviderRow[];
}

export const SECRET_FIELDS = ["mKey", "zKey", "llmApiKey"] as const;
export type SecretField = (typeof SECRET_FIELDS)[number];

const text = (v: unknown) => (typeof v === "string" ? v : "");
const number = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? String(v) : "");

function providerRow(name: string, entry: ProviderConfig): ProviderRow {
  return {
    name,
    displayName: text(entry.displayName) || name,
    type: text(entry.type),
    models: Array.isArray(entry.models) ? entry.models.length : 0,
    enabled: entry.enabled === true,
  };
}

export function toFormValues(settings: Settings): SettingsFormValues {
  const header = settings.header ?? {};
  return {
    mKey: text(settings.mKey),
    zKey: text(settings.zKey),
    llmBaseUrl: text(settings.llmBaseUrl),
    llmApiKey: text(settings.llmApiKey),
    videoDir: text(settings.videoDir),
    thumbDir: text(settings.thumbDir),
    imageDir: text(settings.imageDir),
    serverPort: number(settings.serverPort),
    pollIntervalSec: number(settings.pollIntervalSec),
    linkUrl: text(header.linkUrl),
    linkText: text(header.linkText),
    qrcodeUrl: text(header.qrcodeUrl),
    // The catalogue is a map; it is shown in the order of the names, as the settings file keeps it.
    providers: Object.entries(settings.providers ?? {})
      .filter((e): e is [string, ProviderConfig] => e[1] !== null && typeof e[1] === "object")
      .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
      .map(([name, entry]) => providerRow(name, entry)),
  };
}
