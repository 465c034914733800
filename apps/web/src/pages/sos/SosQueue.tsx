import type { EmergencyOut } from "../../lib/records";
import { queueCountText } from "./sosView";

interface SosQueueProps {
  queue: readonly EmergencyOut[];
  focusedId: string | undefined;
  onChoose: (emergency: EmergencyOut) => void;
}

/** The strip of open emergencies; choosing one brings it onto the stage. */
export function SosQueue({ queue, focusedId, onChoose }: SosQueueProps) {
  return (
    <section className="sos-command-queue" aria-label="Active SOS queue">
      <div>
        <strong>Active SOS queue</strong>
        <p>{queueCountText(queue.length)}</p>
      </div>
      <div className="sos-command-queue-buttons">
        {queue.map((emergency) => {
          const chosen = emergency.sos_id === focusedId;
          return (
            <button
              type="button"
              key={emergency.sos_id}
              className={chosen ? "active" : undefined}
              aria-pressed={chosen}
              onClick={() => onChoose(emergency)}
            >
              <strong>{emergency.username}</strong>
              <br />
              <small>{`${emergency.status} · ${emergency.site || "Location pending"}`}</small>
            </button>
          );
        })}
      </div>
    </section>
  );
}
