import { afterEach, describe, expect, it, vi } from "vitest";
import { PAGE_DOCUMENTS, documentRoute, openDocumentRoute } from "./documents";
import { FRAMED_PAGES } from "./registry";

// Routes without a page of their own: the not-found page answers them.
const NOT_FOUND_ROUTES = ["/404", "/_not-found"];

afterEach(() => {
  vi.restoreAllMocks();
  window.history.replaceState(null, "", "/");
});

describe("page documents", () => {
  it.each(Object.entries(PAGE_DOCUMENTS))("/%s stands for %s", (file, route) => {
    expect(documentRoute(`/${file}`)).toBe(route);
    expect([...FRAMED_PAGES.map((page) => page.path), "/login", ...NOT_FOUND_ROUTES]).toContain(route);
  });

  it("every page, the sign-in page included, has a document of its own", () => {
    const routes = new Set(Object.values(PAGE_DOCUMENTS));
    for (const path of [...FRAMED_PAGES.map((page) => page.path), "/login"]) expect(routes).toContain(path);
  });

  it.each(["/", "/inbox", "/reports/new", "/nowhere/index.html", "/inbox/index.htm", "/index.html/", "/constructor"])(
    "%s is left as it is",
    (pathname) => expect(documentRoute(pathname)).toBe(pathname),
  );

  it("turns the address of a document into its route in place, keeping the query and the fragment", () => {
    window.history.pushState({ kept: true }, "", "/report-detail/index.html?reportId=RPT-1#audit");
    const entries = window.history.length;
    openDocumentRoute();
    expect(`${window.location.pathname}${window.location.search}${window.location.hash}`).toBe(
      "/report-detail?reportId=RPT-1#audit",
    );
    expect(window.history.length).toBe(entries);
    expect(window.history.state).toEqual({ kept: true });
  });

  it("leaves the address of a route alone", () => {
    window.history.pushState(null, "", "/dispatch?tab=history");
    const replace = vi.spyOn(window.history, "replaceState");
    openDocumentRoute();
    expect(replace).not.toHaveBeenCalled();
    expect(window.location.pathname).toBe("/dispatch");
  });
});
