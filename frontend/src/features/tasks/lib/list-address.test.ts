import { describe, expect, it } from "vitest";
import { readListView, writeListView } from "./list-address";

const read = (query: string) => readListView(new URLSearchParams(query));
const write = (query: string, change: Parameters<typeof writeListView>[1]) =>
  writeListView(new URLSearchParams(query), change).toString();

describe("the list's view in the address", () => {
  it.each([
    ["", { status: "all", page: 1, pageSize: 25 }],
    ["status=failed&page=3&size=50", { status: "failed", page: 3, pageSize: 50 }],
    // Hand-edited or stale links fall back instead of asking the server for nonsense.
    ["status=bogus&page=-2&size=7", { status: "all", page: 1, pageSize: 25 }],
    ["page=2.5&size=abc", { status: "all", page: 1, pageSize: 25 }],
  ])("%s reads as %j", (query, view) => {
    expect(read(query)).toEqual(view);
  });

  it("writes only what differs from the defaults and keeps the search", () => {
    expect(write("q=%E7%8C%AB", { status: "failed", page: 3 })).toBe("q=%E7%8C%AB&status=failed&page=3");
    expect(write("status=failed&page=3", { status: "all", page: 1 })).toBe("");
    expect(write("page=4", { pageSize: 100, page: 1 })).toBe("size=100");
  });
});
