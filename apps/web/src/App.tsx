import { lazy, Suspense } from "react";
import { Outlet, Route, Routes } from "react-router-dom";
import { StartupGate } from "./components/StartupGate";
import LoginPage from "./pages/login/LoginPage";
import { FRAMED_PAGES } from "./pages/registry";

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
          {FRAMED_PAGES.map(({ path, title, screen: Screen }) => (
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
