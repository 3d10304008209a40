import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { api } from "@/lib/api";
import { createQueryClient } from "@/lib/query-client";
import { BATCH_STORAGE_KEY } from "@/lib/storage";
import { INITIAL_DEFAULTS } from "../lib/options";
import { newRow } from "../lib/row";
import { BatchCreateForm } from "./batch-create-form";

function renderForm() {
  return render(
    <QueryClientProvider client={createQueryClient()}>
      <MemoryRouter initialEntries={["/batch"]}>
        <Routes>
          <Route path="/batch" element={<BatchCreateForm />} />
          <Route path="/tasks" element={<p>tasks page</p>} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

async function addRow(prompt: string) {
  fireEvent.click(screen.getByRole("button", { name: "添加" }));
  const dialog = await screen.findByRole("dialog", {}, { timeout: 5000 });
  fireEvent.change(within(dialog).getByLabelText("提示词 *"), { target: { value: prompt } });
  fireEvent.click(within(dialog).getByRole("button", { name: "保存" }));
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
}

const statusOf = (prompt: string) => screen.getByText(prompt).closest("tr")!.querySelector("[data-status]")!;

describe("BatchCreateForm", () => {
  // A wide window: the rows show as a table.
  beforeEach(() => {
    vi.stubGlobal("matchMedia", () => ({ matches: true, addEventListener() {}, removeEventListener() {} }));
    // Without the catalogue the page checks rows against its built-in channels.
    vi.spyOn(api, "getProvidersConfig").mockRejectedValue(new Error("offline"));
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    localStorage.clear();
  });

  it("keeps the dialog open on a blank prompt and leaves a cancelled new row unfilled", async () => {
    const error = vi.spyOn(toast, "error");
    renderForm();
    fireEvent.click(screen.getByRole("button", { name: "添加" }));
    const dialog = await screen.findByRole("dialog", {}, { timeout: 5000 });
    fireEvent.change(within(dialog).getByLabelText("提示词 *"), { target: { value: "   " } });
    fireEvent.click(within(dialog).getByRole("button", { name: "保存" }));
    expect(error).toHaveBeenCalledWith("提示词不能为空");
    expect(screen.getByRole("dialog")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "取消" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(screen.getByText("未填写")).toBeTruthy();
    expect(screen.getByText("任务列表 (1)")).toBeTruthy();

    // The unfilled row is pending but never sent.
    const submit = vi.spyOn(api, "submitBatch");
    fireEvent.click(screen.getByRole("button", { name: "批量提交 (1)" }));
    await waitFor(() => expect(error).toHaveBeenCalledWith("没有有效的任务可提交"));
    expect(submit).not.toHaveBeenCalled();
  }, 30000);

  it("marks every sent row failed when the call fails, sends them again on 重试失败, then moves to /tasks", async () => {
    const error = vi.spyOn(toast, "error");
    const info = vi.spyOn(toast, "info");
    const submit = vi
      .spyOn(api, "submitBatch")
      .mockRejectedValueOnce(new Error("批量任务最多 1000 个"))
      .mockResolvedValueOnce({
        total: 2,
        successCount: 2,
        failedCount: 0,
        results: [{ success: true }, { success: true }],
      });
    renderForm();
    await addRow("第一条");
    await addRow("第二条");

    fireEvent.click(screen.getByRole("button", { name: "批量提交 (2)" }));
    await waitFor(() => expect(error).toHaveBeenCalledWith("批量提交失败", { description: "批量任务最多 1000 个" }));
    expect(statusOf("第一条").getAttribute("title")).toBe("批量任务最多 1000 个");
    // The reason is in the row itself, not only behind a pointer.
    expect(within(screen.getByText("第一条").closest("tr")!).getByTestId("row-reason").textContent).toBe(
      "批量任务最多 1000 个",
    );
    expect(screen.getByText("失败 2")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "重试失败" }));
    expect(info).toHaveBeenCalledWith("正在重试 2 个失败任务...");
    await waitFor(() => expect(statusOf("第二条").textContent).toBe("成功"));
    expect(submit).toHaveBeenCalledTimes(2);
    expect(submit.mock.calls[1]![0].map((r) => r.prompt)).toEqual(["第一条", "第二条"]);
    // A success row cannot be edited.
    expect(screen.getAllByRole("button", { name: "编辑" }).every((b) => b.hasAttribute("disabled"))).toBe(true);
    await screen.findByText("tasks page", {}, { timeout: 3500 });
  }, 30000);

  it("offers the report of the submitted tasks, in table order, once a submission has created some", async () => {
    vi.spyOn(api, "submitBatch").mockResolvedValueOnce({
      total: 3,
      successCount: 2,
      failedCount: 1,
      results: [
        { success: true, taskId: "t-1" },
        { success: false, error: "网关拒绝" },
        { success: true, taskId: "t-3" },
      ],
    });
    const exportByIds = vi.spyOn(api, "exportTasksByIds").mockResolvedValue("tasks-20260110-160000.csv");
    renderForm();
    for (const prompt of ["一", "二", "三"]) await addRow(prompt);
    expect(screen.queryByRole("button", { name: "导出 CSV" })).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "批量提交 (3)" }));
    fireEvent.click(await screen.findByRole("button", { name: "导出 CSV" }));
    await waitFor(() => expect(exportByIds).toHaveBeenCalledWith(["t-1", "t-3"]));

    fireEvent.click(screen.getByRole("button", { name: "清空" }));
    expect(screen.queryByRole("button", { name: "导出 CSV" })).toBeNull();
  }, 30000);

  it("shows why a row its channel would refuse stays behind, lets the dialog fix it, and keeps the table across visits", async () => {
    const bad = newRow("csv-1-0", "九十九秒", INITIAL_DEFAULTS, { duration: 99, aspectRatio: "4:3" });
    const good = newRow("csv-1-1", "十秒", INITIAL_DEFAULTS);
    localStorage.setItem(
      BATCH_STORAGE_KEY,
      JSON.stringify({ rows: [bad, good], defaults: INITIAL_DEFAULTS, taskIds: [] }),
    );
    const first = renderForm();
    await screen.findByText("九十九秒");
    const badRow = () => screen.getByText("九十九秒").closest("tr")!;
    expect(within(badRow()).getByTestId("row-reason").textContent).toBe("时长 99 秒不可用，可选：10、15 秒");
    expect(within(badRow()).getByText("需修改")).toBeTruthy();
    expect(screen.getByRole("button", { name: "批量提交 (1)" })).toBeTruthy();

    fireEvent.click(within(badRow()).getByRole("button", { name: "编辑" }));
    const dialog = await screen.findByRole("dialog", {}, { timeout: 5000 });
    expect(within(dialog).getByTestId("row-problem").textContent).toBe("时长 99 秒不可用，可选：10、15 秒");
    fireEvent.change(within(dialog).getByLabelText("时长"), { target: { value: "15" } });
    expect(within(dialog).getByTestId("row-problem").textContent).toBe("比例 4:3 不可用，可选：16:9、9:16");
    fireEvent.change(within(dialog).getByLabelText("渠道"), { target: { value: "sora2z" } });
    // The Z channel takes 4:3 no more than the M channel; its model and a duration in its range come with it.
    expect((within(dialog).getByLabelText("模型") as HTMLSelectElement).value).toBe("sora-2-all");
    fireEvent.change(within(dialog).getByLabelText("比例"), { target: { value: "9:16" } });
    expect(within(dialog).queryByTestId("row-problem")).toBeNull();
    fireEvent.click(within(dialog).getByRole("button", { name: "保存" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(within(badRow()).queryByTestId("row-reason")).toBeNull();
    expect(screen.getByRole("button", { name: "批量提交 (2)" })).toBeTruthy();

    // Leaving the page and coming back: the table is still there, as edited.
    first.unmount();
    renderForm();
    await screen.findByText("九十九秒");
    expect(within(badRow()).getByText("sora-2-all")).toBeTruthy();
    expect(screen.getByRole("button", { name: "批量提交 (2)" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "清空" }));
    expect(localStorage.getItem(BATCH_STORAGE_KEY)).toBeNull();
  }, 30000);
});
