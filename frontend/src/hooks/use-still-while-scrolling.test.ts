import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useStillWhileScrolling } from "./use-still-while-scrolling";

describe("useStillWhileScrolling", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const scrolling = () => document.documentElement.classList.contains("page-scrolling");

  it("marks the page while an inner box scrolls and clears the mark once scrolling settles", () => {
    const box = document.createElement("div");
    document.body.append(box);
    const { unmount } = renderHook(() => useStillWhileScrolling());
    expect(scrolling()).toBe(false);

    box.dispatchEvent(new Event("scroll")); // does not bubble, like a real scroll of a box
    expect(scrolling()).toBe(true);
    vi.advanceTimersByTime(200);
    box.dispatchEvent(new Event("scroll"));
    vi.advanceTimersByTime(200);
    expect(scrolling()).toBe(true); // the second event started the wait again
    vi.advanceTimersByTime(60);
    expect(scrolling()).toBe(false);

    box.dispatchEvent(new Event("scroll"));
    unmount();
    expect(scrolling()).toBe(false);
    box.remove();
  });
});
