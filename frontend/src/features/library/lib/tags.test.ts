import { describe, expect, it } from "vitest";
import { checkNewTag } from "./tags";

const ten = Array.from({ length: 10 }, (_, i) => `t${i}`);

describe("checkNewTag", () => {
  it.each([
    ["trims the tag", [], "  sunset ", { tag: "sunset" }],
    ["counts characters, not code units", [], "😀".repeat(32), { tag: "😀".repeat(32) }],
    ["refuses a blank tag", [], "   ", { reason: "empty" }],
    ["refuses 33 characters", [], "a".repeat(33), { reason: "tooLong" }],
    ["refuses a tag already there in another case", ["Sunset"], "sUNSET", { reason: "duplicate" }],
    ["refuses an eleventh tag", ten, "new", { reason: "tooMany" }],
  ])("%s", (_, tags, input, expected) => {
    expect(checkNewTag(tags, input)).toEqual(expected);
  });
});
