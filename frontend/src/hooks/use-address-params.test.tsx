import { act, cleanup, render, screen } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, describe, expect, it } from "vitest";
import { useAddressParams, type AddressChange } from "./use-address-params";

const set =
  (key: string, value: string | null): AddressChange =>
  (prev) => {
    const next = new URLSearchParams(prev);
    if (value === null) next.delete(key);
    else next.set(key, value);
    return next;
  };

let changeA: ReturnType<typeof useAddressParams>[1];
let changeB: ReturnType<typeof useAddressParams>[1];

function Two() {
  changeA = useAddressParams()[1];
  changeB = useAddressParams()[1];
  return <output data-testid="at">{useLocation().search}</output>;
}

const shown = () => screen.getByTestId("at").textContent;

describe("useAddressParams", () => {
  afterEach(cleanup);

  it("keeps every change asked for before the router shows the first, from any hook", () => {
    render(
      <MemoryRouter initialEntries={["/gallery?starred=1"]}>
        <Two />
      </MemoryRouter>,
    );
    // All in one event: each change is made with the callbacks of the same drawing.
    act(() => {
      changeA(set("starred", null), { replace: true });
      changeB(set("tag", "sea"), { replace: true });
      changeA(set("q", "wave"), { replace: true });
    });
    expect(shown()).toBe("?tag=sea&q=wave");

    act(() => changeB(set("tag", null)));
    expect(shown()).toBe("?q=wave");
  });

  it("follows an address reached from outside", () => {
    const { unmount } = render(
      <MemoryRouter initialEntries={["/gallery?tag=a"]}>
        <Two />
      </MemoryRouter>,
    );
    act(() => changeA(set("tag", "b")));
    unmount();
    render(
      <MemoryRouter initialEntries={["/gallery?provider=x"]}>
        <Two />
      </MemoryRouter>,
    );
    act(() => changeB(set("starred", "1")));
    expect(shown()).toBe("?provider=x&starred=1");
  });
});
