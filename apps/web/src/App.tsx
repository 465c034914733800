import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from "react";
import { Outlet, Route, Routes } from "react-router-dom";
import { StartupGate } from "./components/StartupGate";
import LoginPage from "./pages/login/LoginPage";

type Screen = LazyExoticComponent<ComponentType>;

interface FramedPage {
  title: string;
  screen: Screen | null;
}

// The framed pages. Each page's own change adds its screen as a lazily loaded chunk
// (`screen: lazy(() => import("./pages/…"))`); until then the path shows the frame with an
// empty workspace that names the page for assistive technology.
export const FRAMED_PAGES: Readonly<Record<string, FramedPage>> = {
  "/": { title: "Dashboard", screen: null },
  "/inbox": { title: "Operations Inbox", screen: null },
  "/dispatch": { title: "Live Dispatch", screen: null },
  "/sos": { title: "Emergency SOS", screen: null },
  "/gps": { title: "Live GPS", screen: null },
  "/roster": { title: "Shift Roster", screen: null },
  "/end-of-shift": { title: "End of Shift", screen: null },
  "/reports": { title: "Reports", screen: null },
  "/reports/new": { title: "Make a Report", screen: null },
  "/report-detail": { title: "Report detail", screen: null },
  "/follow-up": { title: "Follow-Up Queue", screen: null },
  "/admin/users": { title: "User Management", screen: null },
  "/admin/sites": { title: "Site Management", screen: null },
  "/admin/categories": { title: "Categories", screen: null },
  "/settings": { title: "Settings", screen: null },
};

function EmptyWorkspace({ title }: { title: string }) {
  return <h1 className="visually-hidden">{title}</h1>;
}

// The sign-in page is part of the first script; the frame comes in its own chunk, requested at
// once so that it is there by the time the gate lets a framed page through.
const loadAppShell = () => import("./components/AppShell").then((module) => ({ default: module.AppShell }));
const AppShell = lazy(loadAppShell);
void loadAppShell();
const NotFoundPage = lazy(() => import("./pages/not-found/NotFoundPage"));

function GatedPages() {
  return (
    <StartupGate>
      <Suspense fallback={null}>
        <Outlet />
      </Suspense>
    </StartupGate>
  );
}

export function App() {
  return (
    <Routes>
      <Route element={<GatedPages />}>
        <Route path="/login" element={<LoginPage />} />
        <Route element={<AppShell />}>
          {Object.entries(FRAMED_PAGES).map(([path, { title, screen: Screen }]) => (
            <Route
              key={path}
              path={path}
              element={Screen ? <Screen /> : <EmptyWorkspace title={title} />}
            />
          ))}
          <Route path="*" element={<NotFoundPage />} />
        </Route>
      </Route>
    </Routes>
  );
}
