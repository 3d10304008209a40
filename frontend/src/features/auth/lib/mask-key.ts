const SHORT_KEY = 12;
const MAX_STARS = 20;
// A one-character key is what is left when typing into the field went wrong, not a key anyone
// chose: it is refused with the reason instead of being saved.
const MIN_KEY_LENGTH = 2;

/** The form a saved key is shown in while hidden. */
export function maskKey(key: string): string {
  if (key.length <= SHORT_KEY) return "****";
  const stars = Math.min(key.length - SHORT_KEY, MAX_STARS);
  return `${key.slice(0, 8)}${"*".repeat(stars)}${key.slice(-4)}`;
}

/**
 * Whether an edit of the field showing a saved key's masked form may replace it: the masked text
 * must never become the key, so a new value holding "*" is refused. Pasting a whole new key or
 * clearing the field is accepted.
 */
export function acceptsMaskedEdit(next: string): boolean {
  return !next.includes("*");
}

/** Why a key typed into the dialog cannot be saved, or undefined when it can. */
export function keyProblem(key: string): "empty" | "tooShort" | undefined {
  if (key === "") return "empty";
  if ([...key].length < MIN_KEY_LENGTH) return "tooShort";
  return undefined;
}
