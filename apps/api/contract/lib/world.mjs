// The records that valid requests name, made through the API itself: each operation that
// needs a report, an order, a shift... gets a fresh one, so that no call depends on what an
// earlier one changed. Times are relative to the moment of the run.
import { randomBytes } from "node:crypto";

export const sampleSite = "Main Facility";
const minute = 60_000;

/** A name no other record of the run has. */
export function unique(prefix) {
  return `${prefix}${randomBytes(5).toString("hex")}`;
}

export const isoAt = (offsetMinutes) => new Date(Date.now() + offsetMinutes * minute).toISOString();
export const dateAt = (offsetDays) => isoAt(offsetDays * 24 * 60).slice(0, 10);

export class World {
  /** `tokens`: role word -> access token of a sample account of that role. */
  constructor(client, { tokens, superAdmin, password }) {
    this.client = client;
    this.tokens = tokens;
    this.superAdmin = superAdmin;
    this.password = password;
  }

  as(role) {
    return this.tokens[role];
  }

  post(path, value, role = "super-admin") {
    return this.client.ok("post", path, { token: this.as(role), value });
  }

  async officer() {
    const username = unique("officer.");
    await this.post("/api/v1/users", { username, password: this.password, role: "staff" });
    return username;
  }

  async report() {
    return (await this.post("/api/v1/reports", { site: sampleSite, comments: "Contract check" })).report_id;
  }

  async evidence(reportId) {
    const form = new FormData();
    form.append("files", new Blob(["gate log"], { type: "text/plain" }), "gate.txt");
    const rows = await this.client.ok("post", `/api/v1/reports/${encodeURIComponent(reportId)}/evidence`, {
      token: this.as("super-admin"),
      media: "multipart/form-data",
      value: form,
    });
    return rows[0].id;
  }

  async order() {
    const order = await this.post("/api/v1/dispatch", {
      site: sampleSite,
      title: "Contract check",
      assigned_to: await this.officer(),
      assignment_override_reason: "Contract check",
    });
    return order.dispatch_id;
  }

  /** An order the escalation rules call overdue or critical (the fixture's aged orders). */
  async escalatedOrder() {
    const orders = await this.client.ok("get", "/api/v1/dispatch?escalated_only=true", {
      token: this.as("super-admin"),
    });
    const due = orders.find(
      (order) => ["Overdue", "Critical"].includes(order.escalation_level) && !order.escalation_acknowledged_at,
    );
    if (!due) throw new Error("no unacknowledged overdue order: the fixture must provide some");
    return due.dispatch_id;
  }

  /** A running shift of a fresh officer, checked in when `checkedIn`. */
  async shift({ checkedIn = false } = {}) {
    const shift = await this.post("/api/v1/roster", this.shiftTimes({ username: await this.officer(), site: sampleSite }));
    if (checkedIn) await this.post(`/api/v1/roster/${shift.shift_id}/check-in`, {});
    return shift.shift_id;
  }

  shiftTimes(body) {
    return { ...body, start_at: isoAt(-10), end_at: isoAt(8 * 60) };
  }

  async rosterPost() {
    return (await this.post("/api/v1/posts", { site: sampleSite, post_name: unique("Post ") })).post_id;
  }

  async emergency() {
    return (await this.post("/api/v1/mobile/sos", {}, "staff")).sos_id;
  }

  async endOfShift() {
    const report = await this.post("/api/v1/end-of-shift", { shift_start: isoAt(-8 * 60), shift_end: isoAt(0) });
    return report.shift_report_id;
  }

  /** The escalation thresholds as stored: a valid table to send back. */
  async thresholds() {
    const settings = await this.client.ok("get", "/api/v1/dispatch/escalations/settings", {
      token: this.as("super-admin"),
    });
    return settings.thresholds;
  }

  async site() {
    return (await this.post("/api/v1/sites", { name: unique("Site ") })).id;
  }

  async category() {
    return (await this.post("/api/v1/categories", { category: unique("Category ") })).id;
  }

  async backup() {
    return (await this.post("/api/v1/system/backups", undefined)).filename;
  }
}
