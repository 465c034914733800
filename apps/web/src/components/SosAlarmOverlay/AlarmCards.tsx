import type { EmergencyOut } from "../../lib/records";
import {
  acknowledgeLabel,
  accuracyText,
  alarmTimeText,
  coordinatesText,
  elapsedText,
  resolveLabel,
  type AlarmAction,
  type PendingCard,
} from "./alarmTexts";
import { DefinitionList } from "../DefinitionList";

function CardHead({ kicker, username, elapsed }: { kicker: string; username: string; elapsed: string }) {
  return (
    <div className="sos-alarm-card-head">
      <div>
        <small>{kicker}</small>
        <h3>{username}</h3>
      </div>
      <span>{elapsed}</span>
    </div>
  );
}

/** The card of an emergency announced by its event, until the service's record arrives. */
export function PendingAlarmCard({ card, now }: { card: PendingCard; now: Date }) {
  return (
    <article className="sos-alarm-card active pending" aria-label={`New SOS from ${card.username}`}>
      <CardHead
        kicker="NEW SOS — VERIFYING DETAILS"
        username={card.username}
        elapsed={elapsedText(card.receivedAt, now)}
      />
      <DefinitionList
        rows={[
          ["SOS ID", card.sosId || "Receiving…"],
          ["Site", card.site || "Location pending"],
          ["Post", card.postAssignment || "Pending"],
          ["Dispatch", card.currentDispatchId || "None linked"],
          ["Coordinates", coordinatesText(card.latitude, card.longitude) ?? "Pending"],
        ]}
      />
      {card.note ? <p className="sos-alarm-note">{card.note}</p> : null}
      <p className="sos-pending-message">Loading the server record. Do not dismiss or assume the alert is cleared.</p>
    </article>
  );
}

interface EmergencyCardProps {
  emergency: EmergencyOut;
  now: Date;
  running: string;
  onAction: (emergency: EmergencyOut, action: AlarmAction) => void;
}

/** The card of one open emergency with its acknowledge and resolve buttons. */
export function EmergencyAlarmCard({ emergency, now, running, onAction }: EmergencyCardProps) {
  const acknowledged = emergency.status === "Acknowledged";
  const rows: Array<[string, string]> = [
    ["SOS ID", emergency.sos_id],
    ["Activated", alarmTimeText(emergency.created_at)],
    ["Site", emergency.site || "Location pending"],
    ["Post", emergency.post_assignment || "Unassigned"],
    ["Dispatch", emergency.current_dispatch_id || "None linked"],
    ["Coordinates", coordinatesText(emergency.latitude, emergency.longitude) ?? "Pending"],
    ["Accuracy", accuracyText(emergency.accuracy_meters) ?? "Pending"],
  ];
  if (acknowledged) {
    rows.push([
      "Acknowledged",
      `${emergency.acknowledged_by || "Command"} · ${alarmTimeText(emergency.acknowledged_at)}`,
    ]);
  }
  return (
    <article
      className={`sos-alarm-card ${acknowledged ? "acknowledged" : "active"}`}
      aria-label={`SOS ${emergency.sos_id} from ${emergency.username}`}
    >
      <CardHead
        kicker={acknowledged ? "ACKNOWLEDGED — STILL ACTIVE" : "UNACKNOWLEDGED SOS"}
        username={emergency.username}
        elapsed={elapsedText(emergency.created_at, now)}
      />
      <DefinitionList rows={rows} />
      {emergency.note ? <p className="sos-alarm-note">{emergency.note}</p> : null}
      <div className="sos-alarm-actions">
        <button
          type="button"
          className="sos-acknowledge"
          disabled={emergency.status !== "Active" || running !== ""}
          onClick={() => onAction(emergency, "acknowledge")}
        >
          {acknowledgeLabel(emergency, running)}
        </button>
        <button
          type="button"
          className="sos-resolve"
          disabled={running !== ""}
          onClick={() => onAction(emergency, "resolve")}
        >
          {resolveLabel(emergency, running)}
        </button>
      </div>
    </article>
  );
}
