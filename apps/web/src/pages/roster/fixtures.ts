// Small service records for the roster page's tests.

import type { PostOut, RosterCoverageOut, ShiftOut } from "../../lib/records";

export function shift(fields: Partial<ShiftOut> = {}): ShiftOut {
  return {
    shift_id: "SHF-20260115-0000000A",
    start_at: "2026-01-15T14:00:00Z",
    end_at: "2026-01-15T22:00:00Z",
    username: "staff",
    site: "Main Facility",
    post_id: "",
    post_name: "",
    shift_role: "Security Officer",
    status: "Scheduled",
    confirmation_at: null,
    check_in_at: null,
    check_out_at: null,
    note: "",
    replacement_for: "",
    call_off_reason: "",
    created_at: "2026-01-10T12:00:00Z",
    created_by: "dispatcher",
    last_updated: "2026-01-10T12:00:00Z",
    updated_by: "dispatcher",
    roster_state: "Scheduled",
    is_late: false,
    is_active_now: false,
    minutes_to_start: 60,
    can_confirm: true,
    can_check_in: true,
    can_check_out: false,
    can_call_off: true,
    ...fields,
  };
}

export function post(fields: Partial<PostOut> = {}): PostOut {
  return {
    post_id: "POST-MAIN",
    site: "Main Facility",
    post_name: "Main Entrance",
    description: "",
    minimum_staff: 1,
    critical_post: false,
    default_start: "08:00",
    default_end: "16:00",
    active: true,
    created_at: "2026-01-10T12:00:00Z",
    created_by: "admin",
    updated_at: "2026-01-10T12:00:00Z",
    updated_by: "admin",
    ...fields,
  };
}

export function coverageRow(fields: Partial<RosterCoverageOut> = {}): RosterCoverageOut {
  return {
    post_id: "POST-MAIN",
    site: "Main Facility",
    post_name: "Main Entrance",
    critical_post: false,
    window: "08:00–16:00",
    window_start: "2026-01-15T08:00:00Z",
    window_end: "2026-01-15T16:00:00Z",
    active_now: true,
    minimum_staff: 1,
    scheduled_now: 0,
    checked_in_now: 0,
    late_now: 0,
    vacant_positions: 1,
    officers: [],
    scheduled_officers: [],
    ...fields,
  };
}
