// A night shift's worth of records, made through the routes as a dispatcher and an
// administrator would: every panel of the dashboard full, an item in the inbox, and one report
// and one order whose texts hold a word longer than any line.
import { apiOk, login } from "./api.mjs";

// A plate list pasted without spaces: 200 characters, no break opportunity.
export const LONG_WORD = Array.from({ length: 25 }, (_, n) => `PLT${String(n).padStart(4, "0")}X`).join("");

const PRIORITIES = ["Routine", "Priority", "Urgent", "Emergency"];

/**
 * Ten active orders, eight officers with a status, eight reports (one overdue and assigned,
 * one with a follow-up) and the long word in a report's and an order's texts. Answers the
 * identifiers of that report and that order.
 */
export async function fillOperations(service) {
  const admin = await login(service, "admin");
  const dispatcher = await login(service, "dispatcher");
  for (let n = 0; n < 8; n += 1) {
    const username = `officer${n}`;
    await apiOk(service, admin, "POST", "/users", {
      username,
      password: `Officer-password-${n}`,
      role: "staff",
      email: `${username}@example.com`,
    });
    await apiOk(service, dispatcher, "PATCH", `/officers/status/${username}`, {
      status: n % 2 ? "On Break" : "Available",
      site: "Main Facility",
      post_assignment: `Post ${n}`,
    });
  }
  for (let n = 0; n < 9; n += 1) {
    await apiOk(service, dispatcher, "POST", "/dispatch", {
      site: "Main Facility",
      location_area: `Gate ${n}`,
      title: `Patrol round ${n}`,
      priority: PRIORITIES[n % 4],
      assigned_to: `officer${n % 8}`,
      assignment_override_reason: "Night shift",
    });
  }
  const order = await apiOk(service, dispatcher, "POST", "/dispatch", {
    site: "Main Facility",
    location_area: LONG_WORD,
    title: `Plates ${LONG_WORD}`,
    instructions: `Check ${LONG_WORD} at the gate.`,
    priority: "Urgent",
    assigned_to: "staff",
    assignment_override_reason: "Night shift",
  });
  for (let n = 0; n < 6; n += 1) {
    await apiOk(service, dispatcher, "POST", "/reports", {
      site: "Main Facility",
      category: "Patrol",
      risk: 1 + (n % 5),
      comments: `Routine observation ${n}: doors checked, lights on, nothing out of place.`,
    });
  }
  await apiOk(service, dispatcher, "POST", "/reports", {
    site: "Main Facility",
    category: "Access control",
    risk: 3,
    comments: "Door propped open at the loading dock.",
    assigned_to: "staff",
    due_date: "2020-01-01T10:00:00",
    follow_up_required: true,
  });
  const report = await apiOk(service, dispatcher, "POST", "/reports", {
    site: "Main Facility",
    location_area: LONG_WORD,
    category: "Vehicles",
    risk: 4,
    comments: `Plates seen: ${LONG_WORD}`,
    actions_taken: LONG_WORD,
    people_involved: LONG_WORD,
    notifications: LONG_WORD,
    external_reference: LONG_WORD,
    follow_up_required: true,
    assigned_to: "staff",
  });
  await apiOk(service, dispatcher, "POST", `/reports/${report.report_id}/follow-ups`, {
    note: LONG_WORD,
    action_taken: LONG_WORD,
  });
  return { reportId: report.report_id, orderId: order.dispatch_id };
}
