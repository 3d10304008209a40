export const MAX_TAGS = 10;
export const MAX_TAG_LENGTH = 32;

/** Why a new tag cannot join `tags`, or undefined with the trimmed tag to add. */
export function checkNewTag(
  tags: readonly string[],
  input: string,
): { tag: string; reason?: undefined } | { reason: "empty" | "tooLong" | "tooMany" | "duplicate" } {
  const tag = input.trim();
  if (tag === "") return { reason: "empty" };
  // Characters as the user counts them, so one emoji is one.
  if ([...tag].length > MAX_TAG_LENGTH) return { reason: "tooLong" };
  const key = tag.toLowerCase();
  if (tags.some((t) => t.toLowerCase() === key)) return { reason: "duplicate" };
  if (tags.length >= MAX_TAGS) return { reason: "tooMany" };
  return { tag };
}
