import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useNotices, type Notices } from "../lib/notices";
import { PageNotices } from "./Notice";

// Every line sits above the window, as the notices do when the action was far down the page.
let scrolled: string[];
beforeEach(() => {
  scrolled = [];
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockReturnValue({ top: -500, bottom: -460 } as DOMRect);
  Element.prototype.scrollIntoView = function (this: Element) {
    scrolled.push(this.textContent ?? "");
  };
});
afterEach(() => {
  vi.restoreAllMocks();
  delete (Element.prototype as { scrollIntoView?: unknown }).scrollIntoView;
});

function renderNotices() {
  const held: { current: Notices | null } = { current: null };
  function Page() {
    const notices = useNotices();
    held.current = notices;
    return <PageNotices error={notices.error} success={notices.success} answered={notices.answered} />;
  }
  render(<Page />);
  return () => held.current as Notices;
}

describe("notices that answer an action", () => {
  it("bring the answering line into view, each time it answers, and never a load's line", () => {
    const notices = renderNotices();
    act(() => notices().setError("Unable to refresh dispatch operations."));
    expect(screen.getByRole("alert").textContent).toBe("Unable to refresh dispatch operations.");
    expect(scrolled).toEqual([]);

    act(() => notices().answerSuccess("alex created."));
    expect(scrolled).toEqual(["alex created."]);
    // The same text answering the next action is shown anew.
    act(() => notices().answerSuccess("alex created."));
    expect(scrolled).toEqual(["alex created.", "alex created."]);

    act(() => notices().answerError("Username already exists"));
    expect(scrolled.at(-1)).toBe("Username already exists");
    // A load that changes a line afterwards does not move the page again.
    act(() => notices().setSuccess("later"));
    expect(scrolled).toHaveLength(3);
  });
});
