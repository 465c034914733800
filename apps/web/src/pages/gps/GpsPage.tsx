// The GPS and officer board at /gps: the live map, the officer board, this
// browser's location sharing, GPS history and, for settings editors, the GPS settings.

import { useEffect, useRef, useState } from "react";
import { Link } from "react-router-dom";
import { PageNotices } from "../../components/Notice";
import { PageHeader } from "../../components/PageHeader";
import { TabRow, type Tab } from "../../components/TabRow";
import { apiJson, apiPath, failureText } from "../../lib/api";
import { usePageActions } from "../../lib/pageActions";
import { useRealtime } from "../../lib/realtime";
import { EVENT_RELOAD_SPACING_MS, useInterval, useReload, type Applier } from "../../lib/reload";
import type {
  GPSHistoryOut,
  GPSOut,
  GPSSettingsOut,
  GPSSettingsUpdate,
  GPSSummary,
  OfficerBoardOut,
  SiteOut,
  UserOut,
} from "../../lib/records";
import { BoardTab, HistoryTab, MapTab, MyGpsTab, SettingsTab } from "./GpsPanels";
import { fetchGps } from "./gpsLoad";
import {
  HISTORY_LIMIT,
  NO_SUMMARY,
  POLL_MS,
  errorState,
  fixBody,
  fixSpacingMs,
  historyOfficers,
  isCommand,
  isSecurePage,
  isSettingsEditor,
  notSharingBody,
  ownSummary,
  permissionLabel,
  recordsText,
  settingsMapStyle,
  shouldSendFix,
  type TabKey,
} from "./gpsView";

const FIX_OPTIONS: PositionOptions = { enableHighAccuracy: true, timeout: 20_000, maximumAge: 0 };
const WATCH_OPTIONS: PositionOptions = { enableHighAccuracy: true, timeout: 20_000, maximumAge: 5_000 };

const putMine = (body: unknown) => apiJson<GPSOut>("/gps/me", { method: "PUT", body: JSON.stringify(body) });

function geolocation(): Geolocation | null {
  return typeof navigator !== "undefined" && "geolocation" in navigator && navigator.geolocation
    ? navigator.geolocation
    : null;
}

export default function GpsPage() {
  const [user, setUser] = useState<UserOut | null>(null);
  const [myLocation, setMyLocation] = useState<GPSOut | null>(null);
  const [positions, setPositions] = useState<GPSOut[]>([]);
  const [board, setBoard] = useState<OfficerBoardOut[]>([]);
  const [sites, setSites] = useState<SiteOut[]>([]);
  const [settings, setSettings] = useState<GPSSettingsOut | null>(null);
  const [summary, setSummary] = useState<GPSSummary>(NO_SUMMARY);
  const [history, setHistory] = useState<GPSHistoryOut[]>([]);
  const [historyOfficer, setHistoryOfficer] = useState("");
  const [historyHours, setHistoryHours] = useState(24);
  const [tab, setTab] = useState<TabKey>("map");
  const [mapStyle, setMapStyle] = useState<"satellite" | "street">("satellite");
  const [tracking, setTracking] = useState(false);
  const [permission, setPermission] = useState("Not tested");
  // An action's failure stays until the next action; a load's until the next load ends. (A load
  // clearing every error would wipe a refused permission's text at once: the report to the
  // service broadcasts "gps.updated", and every message reloads.) The lines that answer a button
  // come into view; the watch's fixes and errors, which come by themselves, show in place.
  const { error, success, answered, setError, setSuccess, answerError, answerSuccess, attempt } = usePageActions();
  const [loadError, setLoadError] = useState("");
  const [loading, setLoading] = useState(true);

  const watchId = useRef<number | null>(null);
  const lastSent = useRef(0);
  const styled = useRef(false);
  // The fix handler runs long after the render that started the watch: it reads these.
  const settingsNow = useRef<GPSSettingsOut | null>(null);
  settingsNow.current = settings;

  const secure = isSecurePage(window.isSecureContext, window.location.hostname);
  const command = isCommand(user?.role);
  const editor = isSettingsEditor(user?.role);

  const load = async (): Promise<Applier> => {
    try {
      const data = await fetchGps();
      return () => {
        setLoadError("");
        setUser(data.user);
        setMyLocation(data.myLocation);
        setPositions(data.positions);
        setBoard(data.board);
        setSites(data.sites);
        setSettings(data.settings);
        setSummary(data.summary);
        if (!styled.current) {
          styled.current = true;
          setMapStyle(settingsMapStyle(data.settings));
        }
        setHistoryOfficer((chosen) => (chosen === "" ? data.user.username : chosen));
        setLoading(false);
      };
    } catch (failure) {
      return () => {
        setLoadError(failureText(failure, "Unable to load live GPS workspace."));
        setLoading(false);
      };
    }
  };
  const { reload, changed, loading: reloading } = useReload(load, { spacingMs: EVENT_RELOAD_SPACING_MS });
  useEffect(() => void reload(), [reload]);
  useInterval(() => void reload(), POLL_MS);
  // Every message, the greeting "connected" too.
  useRealtime(() => void reload());

  const clearWatch = () => {
    if (watchId.current !== null) geolocation()?.clearWatch(watchId.current);
    watchId.current = null;
  };
  // Leaving the page stops the watch without telling the service.
  useEffect(() => clearWatch, []);

  // The page's own answer for its own record; a load requested before it is dropped.
  const keepMine = (answer: GPSOut) => {
    setMyLocation(answer);
    if (command) setPositions((held) => held.map((entry) => (entry.username === answer.username ? answer : entry)));
    void changed();
  };

  const onGeoError = async (failure: GeolocationPositionError) => {
    clearWatch();
    setTracking(false);
    const state = errorState(failure);
    const message = failure.message || state;
    setPermission(state);
    setError(message);
    try {
      keepMine(await putMine(notSharingBody(state, message)));
    } catch {
      // The report of a failure is best effort.
    }
  };

  const onFix = async (position: GeolocationPosition) => {
    const now = Date.now();
    if (!shouldSendFix(now, lastSent.current, fixSpacingMs(settingsNow.current))) return;
    // Taken before the upload: a slow answer must not let a second fix through the spacing.
    lastSent.current = now;
    try {
      keepMine(await putMine(fixBody(position)));
      setPermission("Granted");
      setSuccess("Live GPS fix received.");
      setError("");
    } catch (failure) {
      setError(failureText(failure, "Unable to submit GPS position."));
    }
  };

  const start = () => {
    setError("");
    setSuccess("");
    if (!settings?.enabled) return answerError("Live GPS is disabled in application settings.");
    if (!secure) return answerError("GPS requires HTTPS or localhost.");
    const geo = geolocation();
    if (!geo) {
      setPermission("Unavailable");
      return answerError("This browser does not support geolocation.");
    }
    clearWatch();
    const fix = (position: GeolocationPosition) => void onFix(position);
    const fail = (failure: GeolocationPositionError) => void onGeoError(failure);
    geo.getCurrentPosition(fix, fail, FIX_OPTIONS);
    watchId.current = geo.watchPosition(fix, fail, WATCH_OPTIONS);
    setTracking(true);
    setPermission("Requesting permission");
  };

  const stop = () => {
    clearWatch();
    setTracking(false);
    void attempt(async () => {
      keepMine(await putMine(notSharingBody("Not Sharing", "")));
      answerSuccess("Live GPS sharing stopped.");
    }, "Unable to stop GPS sharing.");
  };

  const testPermission = () => {
    setError("");
    if (!secure) {
      setPermission("Insecure page");
      return answerError("Open the web portal through HTTPS or localhost.");
    }
    const geo = geolocation();
    if (!geo) return setPermission("Unavailable");
    void attempt(async () => {
      if (navigator.permissions?.query) {
        const status = await navigator.permissions.query({ name: "geolocation" });
        setPermission(permissionLabel(status.state));
      }
      geo.getCurrentPosition(
        (position) => setPermission(`Granted · ±${Math.round(position.coords.accuracy)} m`),
        (failure) => void onGeoError(failure),
        FIX_OPTIONS,
      );
    }, "Permission test failed.");
  };

  const loadHistory = () => {
    const officer = historyOfficer;
    if (!officer) return;
    void attempt(
      async () => {
        const points = await apiJson<GPSHistoryOut[]>(
          `${apiPath`/gps/history/${officer}`}?hours=${historyHours}&limit=${HISTORY_LIMIT}`,
        );
        setHistory(points);
        answerSuccess(`Loaded GPS history for ${officer}.`);
      },
      "Unable to load GPS history.",
      "error",
    );
  };

  /** Answers the stored settings, or null when the save failed. */
  const saveSettings = async (body: GPSSettingsUpdate): Promise<GPSSettingsOut | null> => {
    const saved = await attempt(
      async () => {
        const stored = await apiJson<GPSSettingsOut>("/gps/settings", { method: "PUT", body: JSON.stringify(body) });
        setSettings(stored);
        setMapStyle(settingsMapStyle(stored));
        answerSuccess("GPS settings saved.");
        void changed();
        return stored;
      },
      "Unable to save GPS settings.",
      "both",
    );
    return saved ?? null;
  };

  // Without the service's list a page sees its own record alone, and counts it itself.
  const shown = command ? positions : myLocation ? [myLocation] : [];
  const counters = command ? summary : ownSummary(myLocation);
  const tabs: Tab<TabKey>[] = [
    { key: "map", label: "Live map" },
    { key: "board", label: "Officer board" },
    { key: "mine", label: "My GPS" },
    { key: "history", label: "History" },
    ...(editor ? [{ key: "settings" as const, label: "GPS settings" }] : []),
  ];
  const openTab = tab === "settings" && !editor ? "map" : tab;

  return (
    <>
      <PageHeader
        eyebrow="LIVE FIELD OPERATIONS"
        title="GPS & Officer Board"
        description="Foreground officer location sharing, satellite mapping, campus-boundary alerts, GPS health, and field-status context."
        actions={
          <>
            <button type="button" className="secondary" onClick={() => void reload()}>
              Refresh
            </button>
            <Link className="secondary" to="/dispatch">
              Open dispatch
            </Link>
          </>
        }
      />
      <PageNotices error={error || loadError} success={success} answered={answered} />
      <div aria-busy={reloading}>
        <div className="grid gps-metrics" aria-label="GPS counters" role="group">
          <div className="stat-card">
            <span>Live</span>
            <strong>{counters.live}</strong>
            <small>{recordsText(counters.total)}</small>
          </div>
          <div className="stat-card">
            <span>Stale</span>
            <strong>{counters.stale}</strong>
            <small>Past stale timeout</small>
          </div>
          <div className="stat-card">
            <span>Lost</span>
            <strong>{counters.lost}</strong>
            <small>Past critical timeout</small>
          </div>
          <div className="stat-card">
            <span>Not sharing</span>
            <strong>{counters.not_sharing}</strong>
            <small>Waiting, denied, or stopped</small>
          </div>
          <div className="stat-card">
            <span>Outside campus</span>
            <strong>{counters.outside_geofence}</strong>
            <small>Configured boundary alerts</small>
          </div>
        </div>
        <TabRow className="workspace-tabs" label="GPS workspaces" tabs={tabs} active={openTab} onChoose={setTab} />
        {openTab === "map" ? (
          <MapTab
            command={command}
            loading={loading}
            positions={shown}
            sites={sites}
            mapStyle={mapStyle}
            showAccuracy={settings?.show_accuracy_circles ?? true}
            onStyle={setMapStyle}
          />
        ) : null}
        {openTab === "board" ? <BoardTab board={board} /> : null}
        {openTab === "mine" ? (
          <MyGpsTab
            myLocation={myLocation}
            secure={secure}
            permission={permission}
            tracking={tracking}
            enabled={settings?.enabled === true}
            onStart={start}
            onStop={stop}
            onTest={testPermission}
          />
        ) : null}
        {openTab === "history" ? (
          <HistoryTab
            officers={historyOfficers(user?.username, board)}
            officer={historyOfficer}
            hours={historyHours}
            history={history}
            sites={sites}
            mapStyle={mapStyle}
            onOfficer={setHistoryOfficer}
            onHours={setHistoryHours}
            onLoad={loadHistory}
          />
        ) : null}
        {openTab === "settings" && settings ? (
          <SettingsTab settings={settings} sites={sites} onSave={saveSettings} />
        ) : null}
      </div>
    </>
  );
}
