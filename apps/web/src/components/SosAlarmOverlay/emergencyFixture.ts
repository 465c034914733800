// One emergency record as the service answers it, for the tests.
import type { EmergencyOut } from "../../lib/records";

export function emergency(fields: Partial<EmergencyOut>): EmergencyOut {
  return {
    sos_id: "SOS-1",
    username: "staff",
    created_at: "2026-03-01T12:00:00Z",
    status: "Active",
    latitude: null,
    longitude: null,
    accuracy_meters: null,
    site: "",
    post_assignment: "",
    current_dispatch_id: "",
    note: "",
    acknowledged_by: "",
    acknowledged_at: null,
    resolved_by: "",
    resolved_at: null,
    last_updated: "2026-03-01T12:00:00Z",
    ...fields,
  };
}
