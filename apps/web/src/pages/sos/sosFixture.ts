// An officer position as the service answers it, for the command center's tests.
import type { GPSOut } from "../../lib/records";

export function position(fields: Partial<GPSOut> = {}): GPSOut {
  return {
    username: "staff",
    latitude: 40.7,
    longitude: -74,
    accuracy_meters: 9,
    altitude_meters: null,
    speed_mps: null,
    heading_degrees: null,
    captured_at: "2025-03-01T12:00:00Z",
    received_at: "2025-03-01T12:00:00Z",
    sharing_enabled: true,
    device_state: "Browser",
    state: "Live",
    error_message: "",
    site: "Main Facility",
    officer_status: "Available",
    post_assignment: "",
    current_dispatch_id: "",
    source: "Browser",
    age_seconds: 4,
    distance_from_site_m: null,
    outside_geofence: false,
    site_latitude: null,
    site_longitude: null,
    geofence_radius_m: null,
    ...fields,
  };
}
