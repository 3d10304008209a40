import { describe, expect, it } from "vitest";
import { BATCH_STORAGE_KEY } from "@/lib/storage";
import { INITIAL_DEFAULTS } from "./options";
import { newRow, type BatchRow } from "./row";
import { loadTable, saveTable } from "./saved-table";

function memoryStorage(): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    getItem: (k) => items.get(k) ?? null,
    key: (i) => [...items.keys()][i] ?? null,
    removeItem: (k) => void items.delete(k),
    setItem: (k, v) => void items.set(k, v),
  };
}

const row = (id: string, extra: Partial<BatchRow> = {}) => newRow(id, `p ${id}`, INITIAL_DEFAULTS, extra);
const file = new File(["x"], "a.png", { type: "image/png" });

describe("the batch table kept between visits", () => {
  it("comes back as it was, except what cannot be kept or was cut short", () => {
    const storage = memoryStorage();
    const defaults = { ...INITIAL_DEFAULTS, provider: "sora2z", model: "sora-2-all" };
    saveTable(
      {
        rows: [
          row("plain", { provider: "veo3m", model: "veo3.1-fast", duration: 8, style: "comic" }),
          row("local", { _localImage: file, _localImagePreview: "blob:x" }),
          row("uploaded", { _localImage: file, _localImagePreview: "blob:y", _remoteImageUrl: "https://h/y.png" }),
          row("uploading", { _status: "uploading" }),
          row("sent", { _status: "submitted" }),
          row("failed", { _status: "error", _error: "网关拒绝" }),
          row("done", { _status: "success" }),
        ],
        defaults,
        taskIds: ["t1"],
      },
      storage,
    );
    const table = loadTable(storage)!;
    expect(table.defaults).toEqual(defaults);
    expect(table.taskIds).toEqual(["t1"]);
    const byId = Object.fromEntries(table.rows.map((r) => [r._id, r]));
    expect(byId.plain).toEqual(row("plain", { provider: "veo3m", model: "veo3.1-fast", duration: 8, style: "comic" }));
    expect(byId.local).toMatchObject({ _imageLost: true, _status: "pending" });
    expect(byId.local?._localImagePreview).toBeUndefined();
    expect(byId.uploaded).toMatchObject({ _remoteImageUrl: "https://h/y.png" });
    expect(byId.uploaded?._imageLost).toBeUndefined();
    expect(byId.uploading?._status).toBe("pending");
    // It may or may not have become a task: never sent twice without the user's say.
    expect(byId.sent).toMatchObject({ _status: "error", _error: "提交时页面已关闭，结果未知，请在任务列表中确认" });
    expect(byId.failed).toMatchObject({ _status: "error", _error: "网关拒绝" });
    expect(byId.done?._status).toBe("success");
  });

  it("forgets a table once every row went through or it was cleared, and survives garbage", () => {
    const storage = memoryStorage();
    saveTable({ rows: [row("a")], defaults: INITIAL_DEFAULTS, taskIds: [] }, storage);
    expect(storage.getItem(BATCH_STORAGE_KEY)).not.toBeNull();
    saveTable({ rows: [row("a", { _status: "success" })], defaults: INITIAL_DEFAULTS, taskIds: ["t"] }, storage);
    expect(storage.getItem(BATCH_STORAGE_KEY)).toBeNull();
    saveTable({ rows: [row("a")], defaults: INITIAL_DEFAULTS, taskIds: [] }, storage);
    saveTable({ rows: [], defaults: INITIAL_DEFAULTS, taskIds: [] }, storage);
    expect(storage.getItem(BATCH_STORAGE_KEY)).toBeNull();

    storage.setItem(BATCH_STORAGE_KEY, "{not json");
    expect(loadTable(storage)).toBeUndefined();
    storage.setItem(BATCH_STORAGE_KEY, JSON.stringify({ rows: [{ _id: "x", duration: "abc" }, 7, null] }));
    expect(loadTable(storage)?.rows).toEqual([expect.objectContaining({ _id: "x", duration: 10, prompt: "" })]);
  });
});
