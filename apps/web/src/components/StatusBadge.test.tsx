import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { StatusBadge, statusTone } from "./StatusBadge";

describe("StatusBadge", () => {
  it.each([
    ["Critical", "danger"],
    ["Emergency", "danger"],
    ["No Show", "danger"],
    ["Escalated", "danger"],
    ["Late / not checked in", "danger"],
    ["Vacant", "danger"],
    ["Call-Off", "warning"],
    ["Under Review", "warning"],
    ["En Route", "warning"],
    ["Watch", "warning"],
    ["Completed", "success"],
    ["Unavailable", "success"],
    ["Checked In", "success"],
    ["Live", "success"],
    ["New", "info"],
    ["Acknowledged", "info"],
    ["Scheduled", "info"],
    ["Off Duty", "neutral"],
    ["On Break", "neutral"],
    ["", "neutral"],
  ])("%j is %s", (value, tone) => {
    expect(statusTone(value)).toBe(tone);
  });

  it.each([
    [{ value: "Call-Off" }, "status-badge warning", "Call-Off"],
    [{ value: "No Show", compact: true }, "status-badge danger compact-badge", "No Show"],
    [{ value: "" }, "status-badge neutral", "Unknown"],
    [{ value: null }, "status-badge neutral", "Unknown"],
  ])("%j renders class %j and text %j", (props, className, text) => {
    const { container } = render(<StatusBadge {...props} />);
    const badge = container.firstElementChild!;
    expect(badge.tagName).toBe("SPAN");
    expect(badge.className).toBe(className);
    expect(badge.textContent).toBe(text);
  });

  it("renders a value as text, never as markup", () => {
    const { container } = render(<StatusBadge value="<b>Open</b>" />);
    expect(container.querySelector("b")).toBeNull();
    expect(container.textContent).toBe("<b>Open</b>");
  });
});
