// Report records for the unit tests of the report pages.

import type { ReportOut } from "../../lib/records";

export function report(fields: Partial<ReportOut> = {}): ReportOut {
  return {
    report_id: "RPT-20260115-00000001",
    occurred_at: null,
    submitted_at: "2026-01-15T12:00:00Z",
    site: "Main Facility",
    location_area: "",
    category: "Safety",
    subcategory: "Hazard",
    sop: "",
    risk: 3,
    comments: "Wet floor by the north entrance",
    actions_taken: "",
    people_involved: "",
    notifications: "",
    external_reference: "",
    submitted_by: "staff",
    status: "Open",
    assigned_to: "",
    due_date: null,
    follow_up_required: false,
    email_recipients: [],
    image_names: [],
    last_updated: "2026-01-15T12:00:00Z",
    ...fields,
  };
}
