import { afterEach, describe, expect, it, vi } from "vitest";
import { bringIntoView } from "./reveal";

// A 720 px window with an element at `top`..`bottom` and an 80 px scroll margin above it.
function placed(top: number, bottom: number) {
  const element = document.createElement("div");
  element.style.scrollMarginTop = "80px";
  document.body.append(element);
  element.getBoundingClientRect = () => ({ top, bottom, height: bottom - top }) as DOMRect;
  const scroll = vi.fn();
  element.scrollIntoView = scroll;
  return { element, scroll };
}

afterEach(() => {
  document.body.innerHTML = "";
  vi.unstubAllGlobals();
});

describe("bringIntoView", () => {
  it.each<[string, number, number, ScrollLogicalPosition | null]>([
    ["in view whole: the page stays", 100, 400, null],
    ["above the window, short: the least scroll", -900, -700, "nearest"],
    ["below the window, short: the least scroll", 2_000, 2_100, "nearest"],
    ["under the sticky top bar: the least scroll", 20, 60, "nearest"],
    ["cut at the bottom, short: the least scroll", 600, 800, "nearest"],
    ["taller than the window, above it: from its top", -2_600, -900, "start"],
    ["taller than the window, cut at the bottom: from its top", 500, 1_600, "start"],
  ])("%s", (_case, top, bottom, block) => {
    vi.stubGlobal("innerHeight", 720);
    const { element, scroll } = placed(top, bottom);
    bringIntoView(element);
    if (block === null) expect(scroll).not.toHaveBeenCalled();
    else expect(scroll).toHaveBeenCalledWith({ block });
  });

  // A sticky panel that scrolls on its own, from 86 px to 700 px of the 720 px window.
  it.each<[string, number, number, boolean]>([
    ["in view inside the panel: the page stays", 300, 600, false],
    ["below the panel's bottom, though above the window's: scrolled", 600, 710, true],
    ["far down the panel's content: scrolled", 952, 1_200, true],
    ["above the panel's top: scrolled", 40, 200, true],
  ])("%s", (_case, top, bottom, scrolled) => {
    vi.stubGlobal("innerHeight", 720);
    const panel = document.createElement("section");
    panel.style.overflowY = "auto";
    panel.getBoundingClientRect = () => ({ top: 86, bottom: 700 }) as DOMRect;
    document.body.append(panel);
    const { element, scroll } = placed(top, bottom);
    panel.append(element);
    bringIntoView(element);
    expect(scroll).toHaveBeenCalledTimes(scrolled ? 1 : 0);
  });
});
