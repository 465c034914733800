// The HTML documents the build writes, and the route each opens. A served folder without
// fallback rules (and the desktop program's table) finds each route's document under its own
// name, and the desktop window starts on "index.html": a location naming a document's file is
// that document's route, so that the router draws the page and not "Page not found".

/** Document path in the build → the route it opens. */
export const PAGE_DOCUMENTS: Readonly<Record<string, string>> = {
  "index.html": "/",
  "login/index.html": "/login",
  "inbox/index.html": "/inbox",
  "dispatch/index.html": "/dispatch",
  "sos/index.html": "/sos",
  "gps/index.html": "/gps",
  "roster/index.html": "/roster",
  "end-of-shift/index.html": "/end-of-shift",
  "reports/index.html": "/reports",
  "reports/new/index.html": "/reports/new",
  "report-detail/index.html": "/report-detail",
  "follow-up/index.html": "/follow-up",
  "admin/users/index.html": "/admin/users",
  "admin/sites/index.html": "/admin/sites",
  "admin/categories/index.html": "/admin/categories",
  "settings/index.html": "/settings",
  "404.html": "/404",
  "404/index.html": "/404",
  "_not-found/index.html": "/_not-found",
};

const ROUTE_OF_DOCUMENT = new Map(Object.entries(PAGE_DOCUMENTS).map(([file, route]) => [`/${file}`, route]));

/** The route a location's path stands for: a document's own file name is its route, any other path itself. */
export function documentRoute(pathname: string): string {
  return ROUTE_OF_DOCUMENT.get(pathname) ?? pathname;
}

/**
 * Turns the address of a page document's file into its route, keeping the query and the
 * fragment, before the router first reads it; a reload then asks for the route.
 */
export function openDocumentRoute(location: Location = window.location, history: History = window.history): void {
  const route = documentRoute(location.pathname);
  if (route !== location.pathname) history.replaceState(history.state, "", route + location.search + location.hash);
}
