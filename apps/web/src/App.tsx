import { Suspense, useEffect, useState } from "react";
import { Outlet, Route, Routes, matchPath, useLocation } from "react-router-dom";
import { StartupGate } from "./components/StartupGate";
import { lazyScreen } from "./lib/lazyScreen";
import LoginPage from "./pages/login/LoginPage";
import { FRAMED_PAGES } from "./pages/registry";

function EmptyWorkspace({ title }: { title: string }) {
  return <h1 className="visually-hidden">{title}</h1>;
}

// The sign-in page is part of the first script; the frame (handed the registry's pages) and each
// page come in chunks of their own, which every page's document preloads for the page it opens on.
const AppShell = lazyScreen(() =>
  import("./components/AppShell").then(({ AppShell: Frame }) => ({
    default: () => <Frame pages={FRAMED_PAGES} />,
  })),
);
const NotFoundPage = lazyScreen(() => import("./pages/not-found/NotFoundPage"));

const framedPageAt = (pathname: string) =>
  FRAMED_PAGES.find((page) => matchPath({ path: page.path, end: true }, pathname) !== null);

/**
 * The chunks the first drawing at `pathname` needs: the frame and the page's screen. The sign-in
 * page needs none, but the dashboard it leads to is fetched meanwhile. Failures are left to the
 * drawing, which shows them as a later navigation would.
 */
export function loadFirstScreens(pathname: string): Promise<void> {
  const login = matchPath({ path: "/login", end: true }, pathname) !== null;
  const page = framedPageAt(login ? "/" : pathname);
  const screen = page ? page.screen : NotFoundPage;
  return Promise.all([AppShell.load(), screen?.load()]).then(
    () => undefined,
    () => undefined,
  );
}

function GatedPages() {
  const { pathname } = useLocation();
  // The page the load starts on is shown once its chunks are in, so that it never suspends
  // (and waits out React's reveal pause); later page changes load theirs on the way.
  const [firstScreens] = useState(() => loadFirstScreens(pathname));
  const [ready, setReady] = useState(false);
  useEffect(() => {
    let mounted = true;
    void firstScreens.then(() => mounted && setReady(true));
    return () => {
      mounted = false;
    };
  }, [firstScreens]);
  return (
    <StartupGate>
      {ready ? (
        <Suspense fallback={null}>
          <Outlet />
        </Suspense>
      ) : null}
    </StartupGate>
  );
}

export function App() {
  return (
    <Routes>
      <Route element={<GatedPages />}>
        <Route path="/login" element={<LoginPage />} />
        <Route element={<AppShell />}>
          {FRAMED_PAGES.map(({ path, title, screen: Screen }) => (
            <Route key={path} path={path} element={Screen ? <Screen /> : <EmptyWorkspace title={title} />} />
          ))}
          <Route path="*" element={<NotFoundPage />} />
        </Route>
      </Route>
    </Routes>
  );
}
