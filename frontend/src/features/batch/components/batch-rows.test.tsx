import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { INITIAL_DEFAULTS } from "../lib/options";
import { newRow } from "../lib/row";
import { BatchRows } from "./batch-rows";

// Counts the drawings of each row's image cell: a memoised row draws again only when its props change.
const drawn: string[] = [];
vi.mock("./image-cell", () => ({
  ImageCell: ({ row }: { row: { _id: string } }) => {
    drawn.push(row._id);
    return null;
  },
}));

let wide = true;
beforeEach(() => {
  drawn.length = 0;
  vi.stubGlobal("matchMedia", () => ({
    matches: wide,
    addEventListener: () => {},
    removeEventListener: () => {},
  }));
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const rows = Array.from({ length: 1000 }, (_, i) => newRow(`r${i}`, `第 ${i + 1} 条`, INITIAL_DEFAULTS));
const handlers = { busy: false, onEdit: () => {}, onDelete: () => {}, onImage: () => {}, problemOf: () => undefined };

function scrollTo(box: HTMLElement, top: number) {
  Object.defineProperty(box, "scrollTop", { value: top, configurable: true });
  act(() => void fireEvent.scroll(box));
}

describe("BatchRows", () => {
  // Row heights 56 (table, under a 40 px header) and 104 (cards) in a 400 px box, 8 rows drawn beyond the view.
  it.each([
    ["table", true, 40, 56, 16, "tr"],
    ["cards", false, 0, 104, 12, "li"],
  ])(
    "as %s, draws only the rows in view and, on scrolling, only those entering it",
    (_, isWide, head, h, first, tag) => {
      wide = isWide;
      render(<BatchRows rows={rows} {...handlers} />);
      const box = screen.getByTestId("batch-table");
      expect(box.querySelectorAll(`${tag}[data-row-id]`)).toHaveLength(first);
      expect(drawn).toHaveLength(first);

      drawn.length = 0;
      scrollTo(box, head + 20 * h);
      // The view now reaches row 20 + ceil(400 / h), plus the 8 drawn beyond it; rows already drawn stay as they were.
      const last = 20 + Math.ceil(400 / h) + 8;
      expect(drawn).toEqual(rows.slice(first, last).map((r) => r._id));
      expect(box.querySelector(`${tag}[data-row-id]`)?.getAttribute("data-row-id")).toBe("r12");

      drawn.length = 0;
      scrollTo(box, head + 20 * h + 1);
      expect(drawn).toEqual([]);
    },
  );

  it("as cards, keeps the names the table gives its status and buttons", () => {
    wide = false;
    render(<BatchRows rows={rows.slice(0, 2)} {...handlers} />);
    const card = screen.getByText("第 2 条").closest("li")!;
    expect(within(card).getByText("#2")).toBeTruthy();
    expect(within(card).getByText("待提交").closest("[data-status]")?.getAttribute("data-status")).toBe("pending");
    expect(within(card).getByRole("button", { name: "编辑" })).toBeTruthy();
    expect(within(card).getByRole("button", { name: "删除" })).toBeTruthy();
    expect(within(card).getByText("10s")).toBeTruthy();
    expect(within(card).getByText("9:16")).toBeTruthy();
    expect(within(card).getByText("默认")).toBeTruthy();
  });
});
