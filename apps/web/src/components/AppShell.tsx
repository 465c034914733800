import { Suspense, lazy, useCallback, useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { Link, Outlet, useLocation, useNavigate } from "react-router-dom";
import { LOGIN_PATH, apiJson, getToken, signOut } from "../lib/api";
import type {
  OfficerStatusOut,
  OperationsInboxOut,
  UserOut,
  UserPreferenceOut,
  UserPreferenceUpdate,
} from "../lib/records";
import { useRealtime } from "../lib/realtime";
import { THEME_KEY, applyPreferences } from "../lib/preferences";
import { EVENT_RELOAD_SPACING_MS, useReload } from "../lib/reload";
import { CommandPalette } from "./CommandPalette";
import { translate } from "./frame/languages";
import { badgeText, frameMenus, isActiveEntry, visibleNavigation, type FramePage } from "./frame/navigation";
import { COMMAND_ROLES, roleIn, roleLabel } from "./frame/roles";
import { userPreferenceUpdateLanguageValues } from "../lib/api-schema";
import { wordOr } from "../lib/vocabulary";

const PRODUCT_NAME = "Y.M.I.R. FOLM";
const PAGE_REGION_ID = "page-content";
// Only the command roles load the alarm's code.
const SosAlarmOverlay = lazy(() => import("./SosAlarmOverlay/SosAlarmOverlay"));

function attentionTitle(total: number): string {
  return `${total} priority ${total === 1 ? "item" : "items"}`;
}

/**
 * The frame around every page but the sign-in page: sidebar, top bar, command palette and the
 * page in its `main`, offering `pages` (the registry's table). It lives across page changes, with
 * one realtime subscription.
 */
export function AppShell({ pages }: { pages: readonly FramePage[] }) {
  const menus = useMemo(() => frameMenus(pages), [pages]);
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const [user, setUser] = useState<UserOut | null>(null);
  // Pages are shown only to a frame opened with a token, until Log out: a page mounted without
  // one would only send requests that come back 401 and reload the whole document. A page that
  // drops the token itself (a changed desktop endpoint) stays until it moves on.
  const [signedIn, setSignedIn] = useState(() => getToken() !== "");
  const [inbox, setInbox] = useState<OperationsInboxOut | null>(null);
  const [officer, setOfficer] = useState<OfficerStatusOut | null>(null);
  const [night, setNight] = useState(() => window.localStorage.getItem(THEME_KEY) !== "day");
  const [preferences, setPreferences] = useState<UserPreferenceOut | null>(null);
  const [language, setLanguage] = useState("en");
  const [navOpen, setNavOpen] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const t = (key: string) => translate(language, key);

  // Once, when the frame is shown: `navigate` is a new function after every page change, and a
  // check on each would also send the user to sign in whenever the service is briefly away.
  const navigateOnMount = useRef(navigate);
  useEffect(() => {
    const toLogin = () => navigateOnMount.current(LOGIN_PATH, { replace: true });
    if (getToken() === "") {
      toLogin();
      return;
    }
    apiJson<UserOut>("/auth/me").then(setUser, toLogin);
  }, []);

  const username = user?.username;
  // Both answers together, one load at a time; a failure of either keeps what is shown.
  const { reload: loadAttention, loading: attentionLoading } = useReload(
    async () => {
      if (username === undefined) return;
      const [inboxAnswer, officerAnswer] = await Promise.allSettled([
        apiJson<OperationsInboxOut>("/operations/inbox"),
        apiJson<OfficerStatusOut[]>("/officers/status"),
      ]);
      return () => {
        if (inboxAnswer.status === "fulfilled") setInbox(inboxAnswer.value);
        if (officerAnswer.status === "fulfilled")
          setOfficer(officerAnswer.value.find((row) => row.username === username) ?? null);
      };
    },
    { spacingMs: EVENT_RELOAD_SPACING_MS },
  );

  useEffect(() => {
    if (username === undefined) return;
    void loadAttention();
    apiJson<UserPreferenceOut>("/preferences/me").then(
      (stored) => {
        const chosen = stored.language || "en";
        const theme = applyPreferences({ ...stored, language: chosen });
        setPreferences(stored);
        setLanguage(chosen);
        setNight(theme !== "day");
      },
      () => {},
    );
  }, [username, loadAttention]);

  useRealtime(() => void loadAttention(), username !== undefined);

  useEffect(() => setNavOpen(false), [pathname]);

  useEffect(() => {
    const togglePalette = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "k") {
        event.preventDefault();
        setPaletteOpen((open) => !open);
      }
    };
    window.addEventListener("keydown", togglePalette);
    return () => window.removeEventListener("keydown", togglePalette);
  }, []);

  // The newest preferences, for a switch pressed before a re-render.
  const stored = useRef(preferences);
  stored.current = preferences;
  const switchTheme = () => {
    const theme = night ? "day" : "night";
    setNight(!night);
    window.localStorage.setItem(THEME_KEY, theme);
    const current = stored.current;
    if (!current) return;
    const updated = { ...current, theme };
    stored.current = updated;
    setPreferences(updated);
    const body: UserPreferenceUpdate = {
      theme,
      language: wordOr(userPreferenceUpdateLanguageValues, updated.language, "en"),
      timezone: updated.timezone,
      compact_mode: updated.compact_mode,
      receive_eos_email: updated.receive_eos_email,
    };
    // The screen keeps the new theme even when it cannot be stored.
    apiJson("/preferences/me", { method: "PUT", body: JSON.stringify(body) }).catch(() => {});
  };

  const logOut = () =>
    signOut((loginPath) => {
      // Taking down the page, the alarm overlay and their queued loads at once, before the
      // navigation's own update, so nothing is sent without a token.
      setSignedIn(false);
      setUser(null);
      navigate(loginPath, { replace: true });
    });

  // The page's own region, where the skip link moves the focus.
  const pageRegion = useRef<HTMLElement>(null);
  const skipToPage = (event: MouseEvent<HTMLAnchorElement>) => {
    // Moves the focus without a fragment navigation, which the router would see as a page change.
    event.preventDefault();
    pageRegion.current?.focus();
  };

  const closePalette = useCallback(() => setPaletteOpen(false), []);
  const openPage = useCallback((path: string) => navigate(path), [navigate]);

  const counts = inbox?.counts;
  const total = counts?.total ?? 0;

  return (
    <div className={night ? "app night" : "app day"}>
      <a className="skip-link" href={`#${PAGE_REGION_ID}`} onClick={skipToPage}>
        Skip to main content
      </a>
      <div className={navOpen ? "mobile-scrim show" : "mobile-scrim"} onClick={() => setNavOpen(false)} />
      <aside className={navOpen ? "mobile-open" : undefined} aria-label="Sidebar" aria-busy={attentionLoading}>
        <div className="sidebar-topline">
          <div className="brand">
            <span className="brand-mark" aria-hidden="true">
              {PRODUCT_NAME.charAt(0)}
            </span>
            <span>
              <strong>Y.M.I.R.</strong>
              <small>FOLM · LOCAL PLATFORM v1.0.0</small>
            </span>
          </div>
          <button
            type="button"
            className="icon-button sidebar-close"
            aria-label="Close navigation"
            onClick={() => setNavOpen(false)}
          >
            ×
          </button>
        </div>

        <div className="account">
          <span className="avatar" aria-hidden="true" />
          <div>
            <strong>{user?.username ?? "Loading"}</strong>
            <small>{roleLabel(user?.role)}</small>
          </div>
        </div>

        {officer ? (
          <div className="officer-mini">
            <small>{t("Officer status").toUpperCase()}</small>
            <strong>{officer.status}</strong>
            <span>{officer.post_assignment || officer.site || "No current post assignment"}</span>
          </div>
        ) : null}

        <button type="button" className="outline theme-switch" onClick={switchTheme}>
          {night ? `☀  ${t("Switch to day mode")}` : `☾  ${t("Switch to night mode")}`}
        </button>

        {total > 0 ? (
          <Link to="/inbox" className="sidebar-alert">
            <span className="alert-pulse" aria-hidden="true" />
            <span>
              <strong>{attentionTitle(total)}</strong>
              <small>
                {`${counts?.escalated_dispatch ?? 0} escalated · ${counts?.overdue_reports ?? 0} overdue · ${counts?.roster_alerts ?? 0} roster`}
              </small>
            </span>
            <span aria-hidden="true">→</span>
          </Link>
        ) : (
          <div className="sidebar-clear">
            <span aria-hidden="true">✓</span> {t("No priority alerts")}
          </div>
        )}

        <section className="sidebar-section quick-actions" aria-labelledby="quick-actions-label">
          <p className="sidebar-label" id="quick-actions-label">
            {t("Quick actions").toUpperCase()}
          </p>
          <div className="quick-action-grid">
            {menus.quickActions.map((action) => (
              <Link key={action.path} to={action.path}>
                <span aria-hidden="true">{action.icon}</span> {t(action.label)}
              </Link>
            ))}
          </div>
        </section>

        <nav aria-label="Main navigation">
          {visibleNavigation(menus.navigation, user?.role).map((group) => (
            <div className="nav-group" key={group.label}>
              <p className="sidebar-label">{t(group.label).toUpperCase()}</p>
              {group.entries.map((entry) => {
                const active = isActiveEntry(entry, pathname);
                const badge = entry.badge ? badgeText(counts?.[entry.badge]) : "";
                return (
                  <Link
                    key={entry.path}
                    to={entry.path}
                    className={active ? "active" : undefined}
                    aria-current={active ? "page" : undefined}
                  >
                    <span className="nav-icon" aria-hidden="true">
                      {entry.icon}
                    </span>
                    <span>{t(entry.label)}</span>
                    {badge ? <em>{badge}</em> : null}
                  </Link>
                );
              })}
            </div>
          ))}
        </nav>

        <div className="sidebar-footer">
          <button type="button" className="logout" onClick={logOut}>
            {t("Log out")}
          </button>
          <small>Customer-owned local operations</small>
        </div>
      </aside>

      <div className="workspace">
        <header className="topbar">
          <button
            type="button"
            className="icon-button mobile-menu"
            aria-label="Open navigation"
            aria-expanded={navOpen}
            onClick={() => setNavOpen(true)}
          >
            ☰
          </button>
          <button type="button" className="command-trigger" onClick={() => setPaletteOpen(true)}>
            <span aria-hidden="true">⌕</span>
            <span className="command-trigger-text">{t("Search or run a command")}</span>
            <span className="command-trigger-short">Search operations</span>
            <kbd>Ctrl K</kbd>
          </button>
          <span className="topbar-status">
            <span className="status-dot" aria-hidden="true" />
            {t("API connected")}
          </span>
          <span className="topbar-user">{user?.username}</span>
        </header>
        <main id={PAGE_REGION_ID} tabIndex={-1} ref={pageRegion}>
          {signedIn && (
            <Suspense fallback={null}>
              <Outlet />
            </Suspense>
          )}
        </main>
      </div>

      {roleIn(COMMAND_ROLES, user?.role) ? (
        <Suspense fallback={null}>
          <SosAlarmOverlay role={user?.role} />
        </Suspense>
      ) : null}

      <CommandPalette
        open={paletteOpen}
        actions={menus.palette}
        role={user?.role}
        onClose={closePalette}
        onChoose={openPage}
      />
    </div>
  );
}
