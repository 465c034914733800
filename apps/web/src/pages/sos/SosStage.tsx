import { Fragment, useMemo } from "react";
import { LiveMap } from "../../components/LiveMap/LiveMap";
import { StatusBadge } from "../../components/StatusBadge";
import type { EmergencyOut, SiteOut } from "../../lib/records";
import { actionKey } from "./sosActions";
import {
  emergencyDetails,
  isActive,
  isClosed,
  mapPaneTexts,
  stageTexts,
  timeText,
  type OfficerLocation,
} from "./sosView";

interface StageProps {
  emergency: EmergencyOut;
  location: OfficerLocation;
  sites: readonly SiteOut[];
  runningAction: string;
  onAcknowledge: () => void;
  onResolve: () => void;
  onDismiss: () => void;
}

const SAFETY_MESSAGE =
  "Acknowledgement silences the audible alarm but does not clear the emergency. The alert remains active until command confirms the officer's safety and resolves it. SOS supplements—but does not replace—radio procedures, dispatch protocols, 911, or emergency-services notification.";

const NO_SITES: readonly SiteOut[] = [];

function AlertPane({
  emergency,
  runningAction,
  onAcknowledge,
  onResolve,
  onDismiss,
}: Omit<StageProps, "location" | "sites">) {
  const closed = isClosed(emergency);
  const texts = stageTexts(emergency);
  const acknowledging = runningAction === actionKey(emergency, "acknowledge");
  const resolving = runningAction === actionKey(emergency, "resolve");
  return (
    <div className="sos-command-alert-pane">
      <div className="sos-command-alert-heading">
        <span className="sos-command-alert-icon" aria-hidden="true">
          !
        </span>
        <div>
          <small>{texts.kicker}</small>
          <h2>{texts.heading}</h2>
          <div className="sos-command-officer">{emergency.username}</div>
        </div>
        <StatusBadge value={emergency.status} />
      </div>
      <div className={`sos-command-information ${closed ? "resolved" : "pending"}`}>
        <div className="sos-command-information-title">
          <strong>{texts.informationTitle}</strong>
          <span>{emergency.sos_id}</span>
        </div>
        <p className="sos-command-resolution-message">
          {closed ? (
            <>
              This SOS has been resolved. Officer safety and disposition were confirmed by{" "}
              <strong>{emergency.resolved_by || "command"}</strong> at{" "}
              <strong>{timeText(emergency.resolved_at)}</strong>.
            </>
          ) : (
            "Maintain radio contact, verify the officer's condition, coordinate the response, and do not resolve the alert until safety and disposition are confirmed."
          )}
        </p>
      </div>
      <dl className="sos-command-details">
        {emergencyDetails(emergency).map((detail) => (
          <Fragment key={detail.term}>
            <dt>{detail.term}</dt>
            <dd>{detail.value}</dd>
          </Fragment>
        ))}
      </dl>
      {emergency.note ? (
        <div className="sos-command-note">
          <strong>Emergency notes</strong>
          <p className="preserve-lines">{emergency.note}</p>
        </div>
      ) : null}
      <div className="sos-command-actions">
        {closed ? (
          <button type="button" className="sos-command-dismiss" onClick={onDismiss}>
            Dismiss resolved screen
          </button>
        ) : (
          <>
            <button
              type="button"
              className="sos-command-acknowledge"
              disabled={!isActive(emergency) || runningAction !== ""}
              onClick={onAcknowledge}
            >
              {acknowledging ? "Acknowledging…" : isActive(emergency) ? "Acknowledge & silence" : "Alarm silenced"}
            </button>
            <button type="button" className="sos-command-resolve" disabled={runningAction !== ""} onClick={onResolve}>
              {resolving ? "Resolving…" : "Resolve SOS"}
            </button>
          </>
        )}
      </div>
      <p className="sos-command-safety-message">{SAFETY_MESSAGE}</p>
    </div>
  );
}

function MapPane({ emergency, location, sites }: Pick<StageProps, "emergency" | "location" | "sites">) {
  const texts = mapPaneTexts(emergency, location);
  const marker = location.marker;
  // The map redraws and refits when its inputs change: only new data should change them.
  const markers = useMemo(() => (marker ? [marker] : []), [marker]);
  const mapSites = useMemo(
    () => (emergency.site ? sites.filter((site) => site.name === emergency.site) : NO_SITES),
    [emergency.site, sites],
  );
  const strip = [
    ["Location source", texts.sourceText],
    ["Last received", texts.lastReceived],
    ["Accuracy", texts.accuracy],
  ];
  return (
    <div className="sos-command-map-pane">
      <div className="sos-command-map-header">
        <div>
          <small>LIVE OFFICER LOCATION</small>
          <h3>{emergency.username}</h3>
        </div>
        <StatusBadge value={texts.badge} />
      </div>
      <div className="sos-command-gps-strip">
        {strip.map(([label, value]) => (
          <div key={label}>
            <small>{label}</small>
            <br />
            <strong>{value}</strong>
          </div>
        ))}
      </div>
      {marker ? (
        <LiveMap
          markers={markers}
          sites={mapSites}
          mapStyle="satellite"
          showAccuracy
          selectedUsername={emergency.username}
        />
      ) : (
        <div className="sos-command-map-unavailable">
          <span aria-hidden="true">⊕</span>
          <h3>Officer location pending</h3>
          <p>
            The SOS is active, but the server has not received usable coordinates. Continue radio and dispatch response
            procedures.
          </p>
        </div>
      )}
      <p className={`sos-command-map-status ${texts.statusClass}`}>
        <strong>{texts.statusLead}</strong> {texts.statusLine}
      </p>
    </div>
  );
}

/** The focused emergency: its alert pane with the actions, and its officer's location on the map. */
export function SosStage(props: StageProps) {
  const closed = isClosed(props.emergency);
  return (
    <section
      className={`sos-command-stage ${closed ? "resolved" : "active"}`}
      aria-live="assertive"
      aria-label={`Emergency ${props.emergency.sos_id}`}
    >
      <AlertPane {...props} />
      <MapPane emergency={props.emergency} location={props.location} sites={props.sites} />
    </section>
  );
}
