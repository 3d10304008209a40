import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createRef } from "react";
import { toast } from "@/components/ui/toast";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "@/stores/auth";
import ApiKeyDialogContent from "./api-key-dialog-content";

vi.mock("@/components/ui/toast", () => ({ toast: { info: vi.fn(), error: vi.fn(), success: vi.fn() } }));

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
    expect(input.type).toBe("text");
    expect(screen.getByText("未连接")).toBeTruthy();

    fireEvent.change(input, { target: { value: `${input.value}q` } });
    expect(toast.info).toHaveBeenCalledWith("请先点击眼睛图标显示完整 Key，或清空后重新输入");
    expect(input.value).toBe("abcdefgh**********wxyz");

    fireEvent.click(screen.getByTitle("显示 API Key"));
    expect(input.value).toBe(KEY);
    expect(screen.getByTitle("隐藏 API Key")).toBeTruthy();
  });

  it("takes a pasted key over the masked one as a password field, and refuses an empty or one-letter key", () => {
    const input = open();
    fireEvent.change(input, { target: { value: "new-key-pasted-whole-0001" } });
    expect(toast.info).not.toHaveBeenCalled();
    expect(input.value).toBe("new-key-pasted-whole-0001");
    expect(input.type).toBe("password");

    for (const [typed, message] of [
      ["   ", "请输入 API Key"],
      ["m", "API Key 只有 1 个字符，看起来没有输完，请输入完整的 Key"],
    ]) {
      fireEvent.change(input, { target: { value: typed } });
      fireEvent.click(screen.getByText("保存并连接"));
      expect(toast.error).toHaveBeenLastCalledWith(message);
    }
    expect(useAuthStore.getState().apiKey).toBe(KEY);
  });

  it("lets a key be typed character by character into an empty field, hidden until the eye shows it", () => {
    useAuthStore.setState({ apiKey: "" });
    const input = open();
    let typed = "";
    for (const c of "my-secret-key-42") {
      typed += c;
      fireEvent.change(input, { target: { value: typed } });
    }
    expect(toast.info).not.toHaveBeenCalled();
    expect(input.value).toBe("my-secret-key-42");
    expect(input.type).toBe("password");
    fireEvent.click(screen.getByTitle("显示 API Key"));
    expect(input.type).toBe("text");
    expect(input.value).toBe("my-secret-key-42");
  });

  it("clears the key", async () => {
    open();
    await act(async () => fireEvent.click(screen.getByText("清除")));
    expect(useAuthStore.getState().apiKey).toBe("");
    expect(toast.info).toHaveBeenCalledWith("API Key 已清除");
  });
});
