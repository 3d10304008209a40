import { act, cleanup, render, screen } from "@testing-library/react";
import { lazy } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { NearView } from "./near-view";

type Report = (entries: { isIntersecting: boolean }[]) => void;

function fakeObserver() {
  const watchers: { report: Report; disconnected: boolean }[] = [];
  vi.stubGlobal(
    "IntersectionObserver",
    class {
      entry: { report: Report; disconnected: boolean };
      constructor(report: Report) {
        this.entry = { report, disconnected: false };
        watchers.push(this.entry);
      }
      observe() {}
      disconnect() {
        this.entry.disconnected = true;
      }
    },
  );
  return watchers;
}

describe("NearView", () => {
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it("keeps the placeholder, and fetches nothing, until its place nears the window", async () => {
    const watchers = fakeObserver();
    const load = vi.fn(async () => ({ default: () => <p>Webhook</p> }));
    const Section = lazy(load);
    const { container } = render(
      <NearView>
        <Section />
      </NearView>,
    );
    expect(container.querySelector("[data-pending-section]")).not.toBeNull();
    act(() => watchers[0]!.report([{ isIntersecting: false }]));
    expect(load).not.toHaveBeenCalled();

    act(() => watchers[0]!.report([{ isIntersecting: true }]));
    expect(await screen.findByText("Webhook")).toBeTruthy();
    expect(load).toHaveBeenCalledOnce();
    expect(container.querySelector("[data-pending-section]")).toBeNull();
    expect(watchers[0]!.disconnected).toBe(true);
  });

  it("shows the section at once where the browser cannot watch positions", () => {
    vi.stubGlobal("IntersectionObserver", undefined);
    render(
      <NearView>
        <p>通知</p>
      </NearView>,
    );
    expect(screen.getByText("通知")).toBeTruthy();
  });
});
