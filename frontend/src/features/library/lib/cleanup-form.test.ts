import { describe, expect, it } from "vitest";
import { formatBytes } from "@/lib/bytes";
import { cleanupRequest } from "./cleanup-form";

describe("cleanupRequest", () => {
  it.each([
    ["days alone", "30", "", { dryRun: true, olderThanDays: 30 }],
    ["a size alone, in GiB", "", "1.5", { dryRun: true, keepBytes: 1610612736 }],
    ["both", " 7 ", "0", { dryRun: true, olderThanDays: 7, keepBytes: 0 }],
    ["neither", " ", "", { error: "needRule" }],
    ["negative days", "-1", "", { error: "badNumber" }],
    ["a fraction of a day", "1.5", "", { error: "badNumber" }],
    ["a size that is no number", "", "ten", { error: "badNumber" }],
  ])("%s", (_, days, gb, expected) => {
    expect(cleanupRequest(days, gb)).toEqual(expected);
  });
});

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1536, "1.5 KB"],
    [5 * 1024 ** 3, "5.0 GB"],
  ])("%i bytes read %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});
