import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { toast } from "./toast";
import { Toasts } from "./toasts";

const fetched = vi.hoisted(() => ({ count: 0 }));
vi.mock("./sonner", async (original) => {
  fetched.count += 1;
  return original();
});

describe("Toasts", () => {
  afterEach(cleanup);

  it("fetches the library at the first focus on the page, before any toast, and mounts no stack", async () => {
    const { container } = render(<Toasts />);
    expect(fetched.count).toBe(0);
    fireEvent.focusIn(document.body);
    await waitFor(() => expect(fetched.count).toBe(1));
    expect(container.innerHTML).toBe("");
  });

  it("mounts the stack with the first toast and shows every toast asked for", async () => {
    const { container } = render(<Toasts />);
    expect(container.innerHTML).toBe("");
    toast.success("已保存");
    toast.error("保存失败", { description: "磁盘已满" });
    expect(await screen.findByText("已保存")).toBeTruthy();
    expect(await screen.findByText("保存失败")).toBeTruthy();
    expect(screen.getByText("磁盘已满")).toBeTruthy();
  });
});
