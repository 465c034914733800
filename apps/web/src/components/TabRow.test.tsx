import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { TabRow } from "./TabRow";

function Tabs() {
  const [active, setActive] = useState<"one" | "two" | "three">("one");
  return (
    <TabRow
      className="tab-row"
      label="Workspaces"
      tabs={[
        { key: "one", label: "One" },
        { key: "two", label: "Two" },
        { key: "three", label: "Three" },
      ]}
      active={active}
      onChoose={setActive}
    />
  );
}

describe("TabRow", () => {
  it("marks the chosen tab active and selected", () => {
    render(<Tabs />);
    fireEvent.click(screen.getByRole("tab", { name: "Two" }));
    const two = screen.getByRole("tab", { name: "Two" });
    expect(two.className).toBe("active");
    expect(two.getAttribute("aria-selected")).toBe("true");
    expect(screen.getByRole("tab", { name: "One" }).getAttribute("aria-selected")).toBe("false");
    expect(screen.getByRole("tablist", { name: "Workspaces" })).toBeTruthy();
  });

  it.each([
    ["ArrowRight", "One", "Two"],
    ["ArrowRight", "Three", "One"],
    ["ArrowLeft", "One", "Three"],
    ["End", "One", "Three"],
    ["Home", "Three", "One"],
  ])("%s on %s focuses %s without choosing it", (key, from, to) => {
    render(<Tabs />);
    fireEvent.keyDown(screen.getByRole("tab", { name: from }), { key });
    expect(document.activeElement).toBe(screen.getByRole("tab", { name: to }));
    expect(screen.getByRole("tab", { name: "One" }).className).toBe("active");
  });
});
