import { describe, expect, it } from "vitest";
import { toFormValues, type SettingsFormValues } from "./form-values";
import { looksMasked, settingsSchema } from "./schema";

const stored = toFormValues({
  mKey: "abcd****wxyz",
  zKey: "****",
  llmApiKey: "",
  llmBaseUrl: "",
  videoDir: "/srv/reelvane/data/videos",
  thumbDir: "/srv/reelvane/data/thumbnails",
  imageDir: "/srv/reelvane/data/images",
  serverPort: 8080,
  pollIntervalSec: 30,
  providers: { sora2m: { enabled: true, displayName: "Sora 2.0 (M渠道)", type: "video" } },
  header: { linkUrl: "", linkText: "官网", qrcodeUrl: "" },
});
const schema = settingsSchema(stored);

/** The messages the schema gives for `stored` with `change` applied, by field. */
function errorsFor(change: Partial<SettingsFormValues>): Record<string, string> {
  const result = schema.safeParse({ ...stored, ...change });
  if (result.success) return {};
  return Object.fromEntries(result.error.issues.map((i) => [i.path.join("."), i.message]));
}

const INTERVAL = "轮询间隔须为 1 到 3600 之间的整数：更长会让任务长时间无人跟进，网关的视频链接也可能先过期";

describe("settings rules", () => {
  it.each<[string, Partial<SettingsFormValues>, Record<string, string>]>([
    ["the values as loaded", {}, {}],
    ["port 1 and 65535", { serverPort: "1", pollIntervalSec: "1" }, {}],
    ["port 65535, padded", { serverPort: " 65535 " }, {}],
    ["port 0", { serverPort: "0" }, { serverPort: "端口须为 1 到 65535 之间的整数" }],
    ["port 65536", { serverPort: "65536" }, { serverPort: "端口须为 1 到 65535 之间的整数" }],
    ["port empty", { serverPort: "" }, { serverPort: "端口须为 1 到 65535 之间的整数" }],
    ["port with a fraction", { serverPort: "80.5" }, { serverPort: "端口须为 1 到 65535 之间的整数" }],
    ["port negative", { serverPort: "-80" }, { serverPort: "端口须为 1 到 65535 之间的整数" }],
    ["interval 1 and 3600", { pollIntervalSec: "3600" }, {}],
    ["interval 0", { pollIntervalSec: "0" }, { pollIntervalSec: INTERVAL }],
    ["interval 3601", { pollIntervalSec: "3601" }, { pollIntervalSec: INTERVAL }],
    ["interval as text", { pollIntervalSec: "abc" }, { pollIntervalSec: INTERVAL }],
    ["interval past the integer range", { pollIntervalSec: "2147483648" }, { pollIntervalSec: INTERVAL }],
    ["relative and Windows folders", { videoDir: "./clips", thumbDir: "thumbs", imageDir: "D:\\images" }, {}],
    ["an empty folder", { thumbDir: "" }, { thumbDir: "目录不能为空" }],
    ["a blank folder", { imageDir: "   " }, { imageDir: "目录不能为空" }],
    ["a folder with NUL", { videoDir: "/srv/a\u0000b" }, { videoDir: "目录不能包含空字符" }],
    ["a new key", { mKey: "sk-0123456789abcdef", zKey: "short" }, {}],
    ["a cleared key (keeps the stored one)", { mKey: "" }, {}],
    ["an edited mask", { mKey: "abcd****wxyzX" }, { mKey: "请输入完整的新密钥，或恢复为原来的值" }],
    ["a bare mask for an empty key", { llmApiKey: "****" }, { llmApiKey: "请输入完整的新密钥，或恢复为原来的值" }],
    ["a key with a line break", { zKey: "sk-abc\n" }, { zKey: "密钥不能包含空格或控制字符" }],
    ["a key with a blank", { mKey: "sk abc" }, { mKey: "密钥不能包含空格或控制字符" }],
    ["an http base address", { llmBaseUrl: "http://127.0.0.1:11434/v1" }, {}],
    [
      "a base address without scheme",
      { llmBaseUrl: "example.com/v1" },
      { llmBaseUrl: "地址须以 http:// 或 https:// 开头" },
    ],
  ])("%s", (_name, change, expected) => {
    expect(errorsFor(change)).toEqual(expected);
  });
});

describe("looksMasked", () => {
  it.each([
    ["****", true],
    ["abcd****wxyz", true],
    ["中文密钥****尾巴四字", true],
    ["abcd***wxyz", false],
    ["ab****", false],
    ["", false],
  ])("%s → %s", (value, masked) => {
    expect(looksMasked(value)).toBe(masked);
  });
});
