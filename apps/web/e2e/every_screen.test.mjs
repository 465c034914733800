// Every framed screen against the real service, on a night shift's data, as an administrator
// (who is offered every page): each page document of the build, opened by its own file name,
// draws its page; the skip link is the first Tab stop and hands the focus to the page; axe-core
// finds nothing in the night theme, and in the day theme only its palette's own tones (the tone
// colours both themes share, and its secondary text); every drop-down and its choices read at
// 4.5:1 in both themes.
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { readdir } from "node:fs/promises";
import { axeResults, distDir, settled } from "./support/browser.mjs";
import { apiOk } from "./support/api.mjs";
import { routeMap } from "./support/map.mjs";
import { fillOperations } from "./support/operations.mjs";
import { VIEWPORTS, desktopContext, openSuite } from "./support/suite.mjs";

const { service, browser, tokens } = await openSuite({ users: ["admin"] });
const admin = tokens.admin;
let reportId;

before(async () => {
  ({ reportId } = await fillOperations(service));
});

const screens = () => [
  "/",
  "/inbox",
  "/dispatch",
  "/sos",
  "/gps",
  "/roster",
  "/end-of-shift",
  "/reports",
  "/reports/new",
  `/report-detail?reportId=${encodeURIComponent(reportId)}`,
  "/follow-up",
  "/admin/users",
  "/admin/sites",
  "/admin/categories",
  "/settings",
];

/** A context of the administrator in the desktop window's size, the map served locally. */
async function adminContext(theme) {
  const preferences = await apiOk(service, admin, "GET", "/preferences/me");
  await apiOk(service, admin, "PUT", "/preferences/me", { ...preferences, theme });
  const context = await desktopContext(browser, service, { viewport: VIEWPORTS[0], token: admin });
  await routeMap(context);
  return context;
}

/** Opens `path` and waits until the page has its data and the frame its stored theme and attention line. */
async function openScreen(context, path, theme) {
  const page = await context.newPage();
  await page.goto(path);
  await page.locator(`.app.${theme} main h1`).waitFor();
  // The night shift has priority items: until the frame's attention answer lands its line reads
  // "No priority alerts", and a check run on that line finds it gone when it reads it again.
  await page.locator(".app aside .sidebar-alert").waitFor();
  await settled(page);
  return page;
}

/** Every HTML document of the build, by its path ("index.html", "inbox/index.html", "404.html"…). */
async function pageDocuments() {
  const files = await readdir(distDir, { recursive: true });
  return files.filter((file) => file.endsWith(".html")).sort();
}

/** The route a document's file name stands for: its folder, or its name without ".html". */
const routeOf = (file) => `/${file.replace(/(^|\/)index\.html$/, "").replace(/\.html$/, "")}`;

describe("page documents", () => {
  test("each document the build writes, opened by its file name, draws its page under its route", async () => {
    const context = await adminContext("night");
    const page = await context.newPage();
    const documents = await pageDocuments();
    assert.equal(documents.length, 19, documents.join(", "));
    const report = `?reportId=${encodeURIComponent(reportId)}`;
    // The page's heading: the frame's page or the sign-in page, once the start-up gate let it through.
    const heading = page.locator("main:not(.desktop-startup-screen) h1").first();
    for (const file of documents) {
      const route = routeOf(file);
      const query = route === "/report-detail" ? report : "";
      await page.goto(`/${file}${query}`, { waitUntil: "commit" });
      await heading.waitFor();
      const shown = {
        path: await page.evaluate(() => location.pathname + location.search),
        heading: await heading.innerText(),
      };
      assert.equal(shown.path, route + query, `${file}: the address`);
      // The router draws the route's own page: the not-found page only where the route has none.
      const pageless = /^(404|_not-found)\b/.test(file);
      assert.equal(shown.heading === "Page not found", pageless, `${file} shows "${shown.heading}"`);
    }
    await context.close();
  });
});

describe("the skip link", () => {
  test("is the first Tab stop of every screen and moves the focus to the page's content", async () => {
    const context = await adminContext("night");
    for (const path of screens()) {
      const page = await openScreen(context, path, "night");
      await page.keyboard.press("Tab");
      const link = await page.evaluate(() => {
        const element = document.activeElement;
        const box = element.getBoundingClientRect();
        return {
          text: element.textContent,
          inView: box.top >= 0 && box.left >= 0 && box.bottom <= innerHeight && box.width > 0,
          onTop: element.contains(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)),
        };
      });
      assert.deepEqual(link, { text: "Skip to main content", inView: true, onTop: true }, path);
      await page.keyboard.press("Enter");
      assert.equal(await page.evaluate(() => document.activeElement === document.querySelector("main")), true, path);
      // The next Tab stop is the page's own first control, not the sidebar's.
      await page.keyboard.press("Tab");
      const next = await page.evaluate(() => {
        const focusable = [
          ...document.querySelectorAll("main :is(a[href], button, input, select, textarea, [tabindex='0'])"),
        ].filter((element) => !element.disabled && element.getClientRects().length > 0);
        return {
          inMain: document.activeElement.closest("main") !== null,
          first: document.activeElement === focusable[0],
        };
      });
      assert.deepEqual(next, { inMain: true, first: true }, path);
      assert.equal(new URL(page.url()).hash, "", `${path}: the link changed the address`);
      await page.close();
    }
    await context.close();
  });
});

function luminance([red, green, blue]) {
  const channel = (value) => {
    const c = value / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(red) + 0.7152 * channel(green) + 0.0722 * channel(blue);
}

/** The contrast ratio of two opaque colours given as [r, g, b]. */
function contrast(a, b) {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

/** The drop-downs of the page with their own and their choices' computed colours. */
const dropDowns = (page) =>
  page.evaluate(() => {
    const rgb = (value) =>
      value
        .match(/[\d.]+/g)
        .slice(0, 3)
        .map(Number);
    const opaque = (value) => (value.match(/[\d.]+/g)[3] ?? "1") === "1";
    return [...document.querySelectorAll("main select")].map((select) => {
      const style = getComputedStyle(select);
      return {
        name:
          select.getAttribute("aria-label") || select.closest("label")?.firstChild?.textContent?.trim() || select.name,
        appearance: style.appearance,
        scheme: style.colorScheme,
        text: rgb(style.color),
        box: rgb(style.backgroundColor),
        boxOpaque: opaque(style.backgroundColor),
        options: [...select.options].map((option) => {
          const own = getComputedStyle(option);
          return { text: rgb(own.color), box: rgb(own.backgroundColor), boxOpaque: opaque(own.backgroundColor) };
        }),
      };
    });
  });

for (const theme of ["night", "day"]) {
  describe(`the ${theme} theme`, () => {
    test("every drop-down is drawn by the page and reads at 4.5:1, with its choices", async () => {
      const context = await adminContext(theme);
      const seen = [];
      for (const path of screens()) {
        const page = await openScreen(context, path, theme);
        // The settings tabs hold their own forms: each one's drop-downs count.
        const tabs = path === "/settings" ? await page.getByRole("tab").allTextContents() : [null];
        for (const tab of tabs) {
          if (tab) await page.getByRole("tab", { name: tab }).click();
          for (const select of await dropDowns(page)) seen.push({ where: tab ? `${path} ${tab}` : path, ...select });
        }
        await page.close();
      }
      assert.ok(
        seen.some((select) => select.where === "/dispatch"),
        "the dispatch board's filters were not found",
      );
      assert.ok(
        seen.some((select) => select.where === "/settings Preferences"),
        "the preference choices were not found",
      );
      for (const { where, name, appearance, scheme, text, box, boxOpaque, options } of seen) {
        const label = `${where}: "${name}"`;
        assert.equal(appearance, "none", `${label} is left to the toolkit`);
        assert.equal(scheme, theme === "night" ? "dark" : "light", `${label} colour scheme`);
        assert.ok(boxOpaque, `${label} has no box colour of its own`);
        assert.ok(contrast(text, box) >= 4.5, `${label}: ${text} on ${box}`);
        for (const option of options) {
          assert.ok(
            option.boxOpaque && contrast(option.text, option.box) >= 4.5,
            `${label} choice: ${option.text} on ${option.box}`,
          );
        }
      }
      await context.close();
    });

    test(
      theme === "night"
        ? "axe-core finds no violations on any screen"
        : "axe-core finds only the day palette's own tones: those both themes share, and its secondary text",
      async () => {
        const context = await adminContext(theme);
        const findings = [];
        for (const path of screens()) {
          const page = await openScreen(context, path, theme);
          for (const violation of await axeResults(page)) {
            for (const node of violation.nodes) findings.push({ path, rule: violation.id, target: node.target });
          }
          if (theme === "day") {
            // A tone keeps its colour in both themes: each finding's text colour is read again
            // under the night class; beside it, the colour of the day theme's secondary text.
            const colours = await page.evaluate(
              (targets) => {
                const root = document.querySelector(".app");
                const read = () =>
                  targets.map((target) => getComputedStyle(document.querySelector(target.join(" "))).color);
                const day = read();
                const probe = document.createElement("span");
                probe.style.color = "var(--muted)";
                root.append(probe);
                const muted = getComputedStyle(probe).color;
                probe.remove();
                root.classList.replace("day", "night");
                const night = read();
                root.classList.replace("night", "day");
                return day.map((colour, index) => ({ day: colour, night: night[index], muted }));
              },
              findings.filter((finding) => finding.path === path).map((finding) => finding.target),
            );
            for (const [index, finding] of findings.filter((item) => item.path === path).entries()) {
              Object.assign(finding, colours[index]);
            }
          }
          await page.close();
        }
        await context.close();
        if (theme === "night") {
          assert.deepEqual(findings, []);
          return;
        }
        const paletteTone = (finding) =>
          finding.rule === "color-contrast" && (finding.day === finding.night || finding.day === finding.muted);
        assert.deepEqual(
          findings.filter((finding) => !paletteTone(finding)),
          [],
          "findings outside the day palette's tones",
        );
        // The tones do show: a check that finds nothing would prove nothing.
        assert.ok(findings.length > 0, "no tone colour was checked");
        console.log(`day theme: ${findings.length} findings, all in its palette's tones`);
      },
    );
  });
}

describe("the desktop connection panel", () => {
  test("shows each choice's title above its text, inside the cards' own borders", async () => {
    const context = await adminContext("night");
    const page = await openScreen(context, "/settings", "night");
    await page.getByRole("tab", { name: "Desktop connection" }).click();
    const group = page.locator("fieldset.connection-mode-options");
    await group.waitFor();
    const shown = await group.evaluate((fieldset) => {
      const style = getComputedStyle(fieldset);
      return {
        border: style.borderTopStyle === "none" || style.borderTopWidth === "0px",
        cards: [...fieldset.querySelectorAll(".connection-mode-card")].map((card) => {
          const title = card.querySelector("strong").getBoundingClientRect();
          const text = card.querySelector("small").getBoundingClientRect();
          return {
            text: card.innerText.split("\n")[0],
            below: text.top >= title.bottom,
            left: text.left === title.left,
          };
        }),
      };
    });
    assert.deepEqual(shown, {
      border: true,
      cards: [
        { text: "Standalone/Demo Mode", below: true, left: true },
        { text: "Site Server Mode", below: true, left: true },
      ],
    });
    await context.close();
  });
});
