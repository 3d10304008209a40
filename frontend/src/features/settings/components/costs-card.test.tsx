import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { toast } from "@/components/ui/toast";
import { api } from "@/lib/api";
import { createQueryClient } from "@/lib/query-client";
import CostsCard from "./costs-card";

const catalogue = {
  veo3m: { displayName: "Veo 3.1", type: "video", models: [{ name: "veo3.1-fast", displayName: "Veo 快速" }] },
  geminiimg: { displayName: "Gemini 图片", type: "image", models: [{ name: "gemini-3", displayName: "Gemini 3" }] },
};

function renderCard() {
  vi.spyOn(api, "getCostSettings").mockResolvedValue({ unit: "元", dailyBudget: null, prices: {} });
  const save = vi.spyOn(api, "saveCostSettings").mockResolvedValue({ message: "配置已保存" });
  render(
    <QueryClientProvider client={createQueryClient()}>
      <CostsCard catalogue={catalogue} />
    </QueryClientProvider>,
  );
  return save;
}

const saveButton = () => screen.getByRole("button", { name: "保存价格" });

describe("CostsCard", () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("names each model's price per second or per image", async () => {
    renderCard();
    expect(await screen.findByLabelText("Veo 快速 · 每秒")).toBeTruthy();
    expect(screen.getByLabelText("Gemini 3 · 每张")).toBeTruthy();
  });

  it("refuses a negative price or a non-numeric budget in its field and sends nothing", async () => {
    const save = renderCard();
    const error = vi.spyOn(toast, "error");
    fireEvent.change(await screen.findByLabelText("Veo 快速 · 每秒"), { target: { value: "-1" } });
    fireEvent.change(screen.getByLabelText("每日预算"), { target: { value: "lots" } });
    await waitFor(() => expect(screen.getAllByRole("alert")).toHaveLength(2));
    expect(screen.getAllByRole("alert").map((a) => a.textContent)).toEqual([
      "请输入不小于 0 的数字",
      "请输入不小于 0 的数字",
    ]);
    fireEvent.click(saveButton());
    await waitFor(() => expect(error).toHaveBeenCalled());
    expect(save).not.toHaveBeenCalled();
  });

  it("saves the prices, the unit and the budget, an empty price left unknown", async () => {
    const save = renderCard();
    const success = vi.spyOn(toast, "success");
    fireEvent.change(await screen.findByLabelText("Gemini 3 · 每张"), { target: { value: "0.3" } });
    fireEvent.change(screen.getByLabelText("每日预算"), { target: { value: "20" } });
    fireEvent.change(screen.getByLabelText("单位"), { target: { value: "credits" } });
    await waitFor(() => expect((saveButton() as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(saveButton());
    await waitFor(() =>
      expect(save).toHaveBeenCalledWith({
        unit: "credits",
        dailyBudget: 20,
        prices: { geminiimg: { "gemini-3": 0.3 } },
      }),
    );
    await waitFor(() => expect(success).toHaveBeenCalledWith("价格已保存", { description: "配置已保存" }));
  });
});
