// The frame in the desktop window's sizes, against the real service: the sidebar's footer stays
// in view for the roles with the longest sidebars, and every icon of the navigation draws a
// glyph of an installed font.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { settled } from "./support/browser.mjs";
import { VIEWPORTS, openSuite, signedInPage } from "./support/suite.mjs";

const { service, browser } = await openSuite();

/** A page in a `viewport` window signed in as `username`, once the frame's first loads have answered. */
async function framedPage(viewport, username) {
  const opened = await signedInPage(browser, service, username, { viewport });
  // The officer card and the attention line come with the frame's first loads.
  await settled(opened.page);
  return opened;
}

/** Whether the element's whole box is inside the window and the topmost thing at its centre. */
function inView(element) {
  const box = element.getBoundingClientRect();
  const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  return {
    box: { top: box.top, bottom: box.bottom },
    inside: box.top >= 0 && box.bottom <= window.innerHeight && box.height > 0,
    uncovered: top !== null && element.contains(top),
  };
}

for (const viewport of VIEWPORTS) {
  describe(`sidebar at ${viewport.width}x${viewport.height}`, () => {
    for (const username of ["admin", "dispatcher", "staff"]) {
      test(`${username}: "Log out" shows without scrolling, and the navigation scrolls to its last entry`, async () => {
        const { context, page } = await framedPage(viewport, username);
        const logout = page.getByRole("button", { name: "Log out" });
        const scrolled = await page.evaluate(() => ({
          window: document.scrollingElement.scrollTop,
          sidebar: document.querySelector(".app > aside").scrollTop,
        }));
        assert.deepEqual(scrolled, { window: 0, sidebar: 0 });
        const before = await logout.evaluate(inView);
        assert.ok(before.inside, `"Log out" at ${JSON.stringify(before.box)} in a ${viewport.height}px window`);
        assert.ok(before.uncovered, `"Log out" is covered`);
        assert.ok(
          await page.getByText("Customer-owned local operations").evaluate((element) => {
            const box = element.getBoundingClientRect();
            return box.top >= 0 && box.bottom <= window.innerHeight;
          }),
        );

        // Every entry can be reached by scrolling the navigation, which leaves the footer put.
        const last = page.locator("nav[aria-label='Main navigation'] a").last();
        await last.evaluate((link) => link.scrollIntoView({ block: "nearest" }));
        const reached = await last.evaluate(inView);
        assert.ok(reached.inside && reached.uncovered, `the last entry at ${JSON.stringify(reached.box)}`);
        assert.deepEqual((await logout.evaluate(inView)).box, before.box);
        await context.close();
      });
    }
  });
}

describe("navigation icons", () => {
  test("every icon of the navigation and the quick actions draws a glyph, not the missing-glyph box", async () => {
    const { context, page } = await framedPage(VIEWPORTS[0], "admin");
    const icons = await page.evaluate(() => {
      // A character of a private-use plane that no installed font has.
      const MISSING = "\u{F0000}";
      const canvas = document.createElement("canvas");
      canvas.width = 48;
      canvas.height = 48;
      const ctx = canvas.getContext("2d", { willReadFrequently: true });
      const draw = (font, text) => {
        ctx.clearRect(0, 0, canvas.width, canvas.height);
        ctx.font = font;
        ctx.textBaseline = "middle";
        ctx.fillText(text, 8, 24);
        return { width: ctx.measureText(text).width, pixels: ctx.getImageData(0, 0, 48, 48).data.join() };
      };
      return [...document.querySelectorAll(".nav-icon, .quick-action-grid a > span")].map((element) => {
        const font = getComputedStyle(element).font;
        const glyph = draw(font, element.textContent);
        const missing = draw(font, MISSING);
        return {
          icon: element.textContent,
          width: glyph.width,
          missingWidth: missing.width,
          likeMissing: glyph.pixels === missing.pixels,
        };
      });
    });
    assert.equal(icons.length, 14 + 4);
    for (const { icon, width, missingWidth, likeMissing } of icons) {
      assert.ok(width > 0, `${icon} has no width`);
      assert.ok(!likeMissing, `${icon} draws as the missing-glyph box (${width} px, the box ${missingWidth} px)`);
    }
    await context.close();
  });
});
