import type { GPSOut, GPSSettingsOut, OfficerBoardOut } from "../../lib/records";

export function gpsRecord(fields: Partial<GPSOut> = {}): GPSOut {
  return {
    username: "staff",
    latitude: 40.75,
    longitude: -73.98,
    accuracy_meters: 8,
    altitude_meters: null,
    speed_mps: null,
    heading_degrees: null,
    captured_at: "2026-03-01T12:00:00Z",
    received_at: "2026-03-01T12:00:01Z",
    sharing_enabled: true,
    device_state: "Active",
    state: "Live",
    error_message: "",
    site: "Main Facility",
    officer_status: "Available",
    post_assignment: "Gate",
    current_dispatch_id: "",
    source: "Web browser",
    age_seconds: 5,
    distance_from_site_m: 42.4,
    outside_geofence: false,
    site_latitude: 40.75,
    site_longitude: -73.98,
    geofence_radius_m: 500,
    ...fields,
  };
}

export const SETTINGS: GPSSettingsOut = {
  id: 1,
  enabled: true,
  update_interval_seconds: 15,
  stale_after_seconds: 120,
  critical_after_seconds: 600,
  history_retention_days: 7,
  show_accuracy_circles: true,
  default_map_style: "street",
  updated_at: "2026-03-01T12:00:00Z",
  updated_by: "admin",
};

export function boardEntry(fields: Partial<OfficerBoardOut> = {}): OfficerBoardOut {
  return {
    username: "staff",
    status: "Available",
    site: "",
    post_assignment: "",
    current_dispatch_id: "",
    note: "",
    last_updated: "2026-03-01T12:00:00Z",
    gps: null,
    ...fields,
  };
}
