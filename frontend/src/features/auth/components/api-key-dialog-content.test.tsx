import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createRef } from "react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "@/stores/auth";
import ApiKeyDialogContent from "./api-key-dialog-content";

vi.mock("sonner", () => ({ toast: { info: vi.fn(), error: vi.fn(), success: vi.fn() } }));

const KEY = "abcdefgh1234567890wxyz";

function open() {
  render(<ApiKeyDialogContent open onOpenChange={() => {}} returnFocusTo={createRef()} />);
  return screen.getByPlaceholderText("请输入 API Key") as HTMLInputElement;
}

describe("ApiKeyDialogContent", () => {
  beforeEach(() => {
    vi.clearAllMocks();
    useAuthStore.setState({ apiKey: KEY, isConnected: false, lastChecked: null });
  });
  afterEach(() => {
    cleanup();
    useAuthStore.setState({ apiKey: "" });
  });

  it("shows the stored key masked, refuses edits with '*', and reveals it on the eye button", () => {
    const input = open();
    expect(input.value).toBe("abcdefgh**********wxyz");
    expect(screen.getByText("未连接")).toBeTruthy();

    fireEvent.change(input, { target: { value: `${input.value}q` } });
    expect(toast.info).toHaveBeenCalledWith("请先点击眼睛图标显示完整 Key，或清空后重新输入");
    expect(input.value).toBe("abcdefgh**********wxyz");

    fireEvent.click(screen.getByTitle("显示 API Key"));
    expect(input.value).toBe(KEY);
    expect(screen.getByTitle("隐藏 API Key")).toBeTruthy();
  });

  it("accepts a pasted key over the hidden one and refuses to save an empty one", () => {
    const input = open();
    fireEvent.change(input, { target: { value: "new-key-pasted-whole-0001" } });
    expect(toast.info).not.toHaveBeenCalled();
    expect(input.value).toBe(`new-key-${"*".repeat(13)}0001`);

    fireEvent.change(input, { target: { value: "" } });
    fireEvent.change(input, { target: { value: "   " } });
    fireEvent.click(screen.getByText("保存并连接"));
    expect(toast.error).toHaveBeenCalledWith("请输入 API Key");
    expect(useAuthStore.getState().apiKey).toBe(KEY);
  });

  it("clears the key", async () => {
    open();
    await act(async () => fireEvent.click(screen.getByText("清除")));
    expect(useAuthStore.getState().apiKey).toBe("");
    expect(toast.info).toHaveBeenCalledWith("API Key 已清除");
  });
});
