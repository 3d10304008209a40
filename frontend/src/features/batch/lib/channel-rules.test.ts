import { describe, expect, it } from "vitest";
import { batchChannels, rowProblem, switchDefaults } from "./channel-rules";
import { INITIAL_DEFAULTS } from "./options";
import { newRow } from "./row";

const channels = batchChannels(undefined);
const row = (extra: Parameters<typeof newRow>[3]) => newRow("r", "p", INITIAL_DEFAULTS, extra);

describe("a row against its channel's rules", () => {
  it.each<[string, Parameters<typeof newRow>[3], string | undefined]>([
    ["the defaults", {}, undefined],
    ["99 s on a channel of 10 and 15", { duration: 99 }, "时长 99 秒不可用，可选：10、15 秒"],
    ["4:3 where only 16:9 and 9:16 are offered", { aspectRatio: "4:3" }, "比例 4:3 不可用，可选：16:9、9:16"],
    ["20 s inside the Z channel's range", { provider: "sora2z", model: "sora-2-all", duration: 20 }, undefined],
    ["30 s past it", { provider: "sora2z", model: "sora-2-all", duration: 30 }, "时长 30 秒不可用，可选：5–20 秒"],
    ["another channel's model", { model: "veo3.1-fast" }, "模型 veo3.1-fast 不可用，可选：sora-2、sora-2-pro"],
    ["an unknown channel", { provider: "nope" }, "渠道不可用: nope"],
    ["the image channel", { provider: "geminiimg" }, "渠道不可用: geminiimg"],
    [
      "a style where the channel takes none",
      { provider: "veo3m", model: "veo3.1-fast", duration: 8, style: "comic" },
      "该渠道不支持风格",
    ],
    ["a style outside the list", { style: "cubist" }, "风格 cubist 不可用"],
    ["a local image lost on the way back from storage", { _imageLost: true }, "本地图片未保存，请重新添加或移除"],
  ])("%s", (_, extra, problem) => {
    expect(rowProblem(row(extra), channels)).toBe(problem);
  });

  it("moving to another channel keeps what it offers and takes its defaults for the rest", () => {
    const comic = { ...INITIAL_DEFAULTS, duration: 15, aspectRatio: "16:9", style: "comic" };
    expect(switchDefaults(comic, "veo3m", channels)).toEqual({
      provider: "veo3m",
      model: "veo3.1-fast",
      duration: 8,
      aspectRatio: "16:9",
      style: "none",
    });
    expect(switchDefaults(comic, "sora2z", channels)).toMatchObject({ model: "sora-2-all", duration: 15 });
    expect(rowProblem(row(switchDefaults(comic, "sora2z", channels)), channels)).toBeUndefined();
  });
});
