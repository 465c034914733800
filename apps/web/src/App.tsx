import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from "react";
import { Outlet, Route, Routes } from "react-router-dom";
import { AppShell } from "./components/AppShell";
import { StartupGate } from "./components/StartupGate";

type Screen = LazyExoticComponent<ComponentType>;

// The framed pages. Each page's own change adds its screen as a lazily loaded chunk
// (`lazy(() => import("./pages/…"))`); a path without one shows the frame with an empty
// workspace.
export const FRAMED_SCREENS: Readonly<Record<string, Screen | null>> = {
  "/": null,
  "/inbox": null,
  "/dispatch": null,
  "/sos": null,
  "/gps": null,
  "/roster": null,
  "/end-of-shift": null,
  "/reports": null,
  "/reports/new": null,
  "/report-detail": null,
  "/follow-up": null,
  "/admin/users": null,
  "/admin/sites": null,
  "/admin/categories": null,
  "/settings": null,
};

const LoginPage = lazy(() => import("./pages/login/LoginPage"));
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
          {Object.entries(FRAMED_SCREENS).map(([path, Screen]) => (
            <Route key={path} path={path} element={Screen ? <Screen /> : null} />
          ))}
          <Route path="*" element={<NotFoundPage />} />
        </Route>
      </Route>
    </Routes>
  );
}
