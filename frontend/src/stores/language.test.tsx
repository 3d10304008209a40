import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { LanguageToggle } from "@/components/layout/language-toggle";
import { NAV_ITEMS } from "@/components/layout/nav-items";
import { DURATION_CHOICES } from "@/features/batch/lib/options";
import { STYLE_OPTIONS } from "@/lib/styles";
import { settingsSchema } from "@/features/settings/lib/schema";
import { TaskCard } from "@/features/tasks/components/task-card";
import { statusDisplay } from "@/features/tasks/lib/status";
import { renderPage, sampleTask } from "@/features/tasks/testing/render";
import { t } from "@/i18n";
import { readStoredLanguage, restoreLanguage, setLanguage } from "./language";

const noKeys = { mKey: "", zKey: "", llmApiKey: "" };
const portError = () => {
  const result = settingsSchema(noKeys).shape.serverPort.safeParse("0");
  return result.success ? "" : result.error.issues[0]?.message;
};

describe("language", () => {
  afterEach(async () => {
    cleanup();
    await act(() => setLanguage("zh-CN"));
    localStorage.clear();
  });

  it.each([
    [null, "zh-CN"],
    ["en", "en"],
    ["zh-CN", "zh-CN"],
    ["fr", "zh-CN"],
  ])("stored %s reads as %s", (stored, language) => {
    if (stored !== null) localStorage.setItem("reelvane-language", stored);
    expect(readStoredLanguage()).toBe(language);
  });

  it("the switch re-renders shown texts, memoised ones included, with English relative times", async () => {
    renderPage(
      <>
        <LanguageToggle />
        <TaskCard task={sampleTask({ progress: 40 })} />
      </>,
    );
    expect(screen.getByText("3 天前")).toBeTruthy();

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "切换到英文" })));
    expect(await screen.findByText("3 days ago")).toBeTruthy();
    expect(screen.getByText("40% done")).toBeTruthy();
    expect(screen.getByText("Processing")).toBeTruthy();
    expect(screen.getByRole("button", { name: "View details" })).toBeTruthy();
    expect(localStorage.getItem("reelvane-language")).toBe("en");
    expect(document.documentElement.lang).toBe("en");

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Switch to Chinese" })));
    expect(await screen.findByText("3 天前")).toBeTruthy();
    expect(screen.queryByText("View details")).toBeNull();
    expect(document.documentElement.lang).toBe("zh-CN");
  });

  it("texts kept outside components follow the language", async () => {
    const read = () => [
      NAV_ITEMS[0]?.label,
      STYLE_OPTIONS[1]?.label,
      DURATION_CHOICES[0]?.label,
      statusDisplay("failed").label,
      portError(),
    ];
    expect(read()).toEqual(["仪表盘", "感恩节风格", "10秒", "失败", "端口须为 1 到 65535 之间的整数"]);
    await setLanguage("en");
    expect(read()).toEqual([
      "Dashboard",
      "Thanksgiving",
      "10s",
      "Failed",
      "The port must be a whole number from 1 to 65535",
    ]);
  });

  it("a later choice wins over a slower download, and a stored choice is restored", async () => {
    const english = setLanguage("en");
    await setLanguage("zh-CN");
    await english;
    expect(t.nav.dashboard).toBe("仪表盘");

    localStorage.setItem("reelvane-language", "en");
    await restoreLanguage();
    expect(t.nav.dashboard).toBe("Dashboard");
  });
});
