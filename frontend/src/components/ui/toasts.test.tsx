import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { toast } from "./toast";
import { Toasts } from "./toasts";

describe("Toasts", () => {
  afterEach(cleanup);

  it("mounts no stack until a toast is asked for, then shows every toast asked for while loading", async () => {
    const { container } = render(<Toasts />);
    expect(container.innerHTML).toBe("");
    toast.success("已保存");
    toast.error("保存失败", { description: "磁盘已满" });
    expect(await screen.findByText("已保存")).toBeTruthy();
    expect(await screen.findByText("保存失败")).toBeTruthy();
    expect(screen.getByText("磁盘已满")).toBeTruthy();
  });
});
