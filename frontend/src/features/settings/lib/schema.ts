import * as z from "zod/v4/mini";
import { t } from "@/i18n";
import { type SecretField, type SettingsFormValues } from "./form-values";

// The program refuses longer intervals: tasks would go unwatched for hours and the gateway's
// links could expire before the next look.
const MAX_POLL_INTERVAL_SEC = 3600;

/**
 * True when `value` reads as a masked key: "****", or "****" as its 5th to 8th characters. The
 * program keeps the stored key for such a value, so a changed value of this shape would be lost.
 */
export function looksMasked(value: string): boolean {
  return value === "****" || [...value].slice(4, 8).join("") === "****";
}

// Whitespace and control characters never belong to a key; a pasted line break is the usual one.
// eslint-disable-next-line no-control-regex
const BAD_KEY_CHARS = /[\s\u0000-\u001f\u007f]/;

const wholeNumber = (min: number, max: number) => (v: string) => {
  if (!/^\d+$/.test(v.trim())) return false;
  const n = Number(v.trim());
  return n >= min && n <= max;
};

/**
 * The rules a settings form must pass before it is sent. `stored` holds the masked keys as the
 * program showed them: sending one back unchanged keeps the stored key.
 */
export function settingsSchema(stored: Pick<SettingsFormValues, SecretField>) {
  // Built on each check, so the messages are in the language shown at that moment.
  const e = t.settings.errors;
  const folder = z.string().check(
    z.refine((v) => v.trim() !== "", e.folderEmpty),
    z.refine((v) => !v.includes("\u0000"), e.folderNul),
  );
  const secret = (field: SecretField) =>
    z.string().check(
      z.refine((v) => v === stored[field] || !BAD_KEY_CHARS.test(v), e.keyChars),
      z.refine((v) => v === stored[field] || !looksMasked(v), e.keyMasked),
    );

  return z.object({
    mKey: secret("mKey"),
    zKey: secret("zKey"),
    llmApiKey: secret("llmApiKey"),
    llmBaseUrl: z.string().check(z.refine((v) => v === "" || /^https?:\/\/\S+$/i.test(v), e.baseUrl)),
    videoDir: folder,
    thumbDir: folder,
    imageDir: folder,
    serverPort: z.string().check(z.refine(wholeNumber(1, 65535), e.port)),
    pollIntervalSec: z.string().check(z.refine(wholeNumber(1, MAX_POLL_INTERVAL_SEC), e.interval)),
    linkUrl: z.string(),
    linkText: z.string(),
    qrcodeUrl: z.string(),
    providers: z.array(
      z.object({
        name: z.string(),
        displayName: z.string(),
        type: z.string(),
        models: z.number(),
        enabled: z.boolean(),
      }),
    ),
  }) satisfies z.ZodMiniType<SettingsFormValues>;
}
