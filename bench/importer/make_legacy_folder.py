#!/usr/bin/env python3
"""Writes a large legacy installation folder (data/ with the 17 files, uploads/) for the
importer benchmark.

Usage: bench/importer/make_legacy_folder.py OUT [--users 200] [--reports 20000]
       [--evidence 2000] [--audit 20000] [--gps-history 50000]
The evidence files are copies of the small pictures and documents of the test fixture.
"""
import argparse
import csv
import json
import os
import random
from pathlib import Path

FIXTURE = Path(__file__).resolve().parents[2] / "apps/api/tests/fixtures/legacy_install"
SAMPLES = [FIXTURE / "uploads/gate 1.jpg", FIXTURE / "images/front.png", FIXTURE / "uploads/statement.pdf"]
SITES = [f"Site {n:02d}" for n in range(1, 21)]


def stamp(day, minute):
    return f"2024-{1 + day // 28:02d}-{1 + day % 28:02d} {minute // 60 % 24:02d}:{minute % 60:02d}:00"


def write_csv(folder, name, header, rows):
    with open(folder / name, "w", newline="", encoding="utf-8") as out:
        writer = csv.writer(out, lineterminator="\r\n")
        writer.writerow(header)
        writer.writerows(rows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--users", type=int, default=200)
    parser.add_argument("--reports", type=int, default=20000)
    parser.add_argument("--evidence", type=int, default=2000)
    parser.add_argument("--audit", type=int, default=20000)
    parser.add_argument("--gps-history", type=int, default=50000)
    args = parser.parse_args()
    random.seed(7)

    root = Path(args.out)
    data, uploads = root / "data", root / "uploads"
    data.mkdir(parents=True, exist_ok=True)
    uploads.mkdir(exist_ok=True)
    users = [f"officer{n:03d}" for n in range(args.users)]
    dispatches = max(1, args.reports // 10)

    (data / "users.json").write_text(json.dumps({"users": [
        {"username": name, "email": f"{name}@example.org", "role": "staff" if n % 10 else "supervisor",
         "receive_eos_email": n % 7 == 0} for n, name in enumerate(users)]}), encoding="utf-8")
    (data / "sites.json").write_text(json.dumps({"sites": SITES}), encoding="utf-8")

    samples = [path.read_bytes() for path in SAMPLES]
    evidence_names = []
    for n in range(args.evidence):
        sample = n % len(samples)
        name = f"evidence {n:05d}{SAMPLES[sample].suffix}"
        (uploads / name).write_bytes(samples[sample])
        evidence_names.append(name)

    write_csv(data, "site_risk_data_sample.csv",
              ["ReportID", "OccurredAt", "SubmittedAt", "Site", "LocationArea", "Category", "Subcategory",
               "Risk", "Comments", "Username", "Status", "AssignedTo", "FollowUpRequired",
               "EmailRecipients", "Images", "LastUpdated"],
              [[f"RPT-{n:06d}", stamp(n % 300, n), stamp(n % 300, n + 5), SITES[n % len(SITES)],
                f"Area {n % 9}", "Safety", "Hazard", 1 + n % 5,
                f"Report {n}: door found open, checked, secured, noted \"all clear\".",
                users[n % len(users)], ["Open", "Resolved", "Closed"][n % 3], users[(n + 1) % len(users)],
                "yes" if n % 4 == 0 else "no", "ops@example.org; lead@example.org",
                f"C:\\old\\uploads\\{evidence_names[n]}" if n < len(evidence_names) else "",
                stamp(n % 300, n + 30)] for n in range(args.reports)])
    write_csv(data, "audit_log.csv",
              ["ReportID", "Timestamp", "Username", "Action", "Field", "OldValue", "NewValue", "Note"],
              [[f"RPT-{n % args.reports:06d}", stamp(n % 300, n + 40), users[n % len(users)],
                "Status changed", "status", "Open", "Resolved", ""] for n in range(args.audit)])
    write_csv(data, "email_log.csv",
              ["RecordID", "Timestamp", "TriggerType", "InitiatedBy", "Recipients", "Subject", "Status",
               "Error", "AttachmentNames"],
              [[f"RPT-{n:06d}" if n % 2 else f"DSP-{n:06d}", stamp(n % 300, n + 50), "Report closure",
                users[n % len(users)], "ops@example.org", f"Record {n} closed", "Sent", "", ""]
               for n in range(dispatches)])
    write_csv(data, "dispatch_orders.csv",
              ["DispatchID", "CreatedAt", "Priority", "Site", "Title", "Instructions", "AssignedTo",
               "CreatedBy", "Status", "AcknowledgedAt", "CompletedAt", "LastUpdated"],
              [[f"DSP-{n:06d}", stamp(n % 300, n), "Routine", SITES[n % len(SITES)], f"Patrol {n}",
                "Walk the fence line", users[n % len(users)], users[0], "Completed",
                stamp(n % 300, n + 2), stamp(n % 300, n + 30), stamp(n % 300, n + 30)]
               for n in range(dispatches)])
    write_csv(data, "dispatch_audit.csv",
              ["DispatchID", "Timestamp", "Username", "Action", "Field", "OldValue", "NewValue", "Note"],
              [[f"DSP-{n:06d}", stamp(n % 300, n + 2), users[0], "Status changed", "status", "New",
                "Acknowledged", ""] for n in range(dispatches)])
    write_csv(data, "officer_status.csv", ["Username", "Status", "Site", "PostAssignment", "Note"],
              [[name, "Available", SITES[n % len(SITES)], "Gate", ""] for n, name in enumerate(users)])
    write_csv(data, "gps_locations.csv",
              ["Username", "Latitude", "Longitude", "AccuracyMeters", "ReceivedAt", "SharingEnabled", "Site"],
              [[name, 40 + n / 1000, -74 - n / 1000, 5, stamp(10, n), "true", SITES[n % len(SITES)]]
               for n, name in enumerate(users)])
    write_csv(data, "gps_history.csv",
              ["Username", "Latitude", "Longitude", "AccuracyMeters", "CapturedAt", "ReceivedAt", "Site"],
              [[users[n % len(users)], f"{40 + random.random():.6f}", f"{-74 - random.random():.6f}",
                5, stamp(n % 300, n), stamp(n % 300, n + 1), SITES[n % len(SITES)]]
               for n in range(args.gps_history)])
    (data / "gps_settings.json").write_text(json.dumps(
        {"enabled": True, "update_interval_seconds": 15, "stale_after_seconds": 90}), encoding="utf-8")
    write_csv(data, "roster_posts.csv", ["PostID", "Site", "PostName", "MinimumStaff", "Active"],
              [[f"POST-{n:03d}", SITES[n % len(SITES)], f"Post {n}", 1, "yes"] for n in range(50)])
    write_csv(data, "shift_roster.csv",
              ["ShiftID", "StartAt", "EndAt", "Status", "Username", "Site", "PostID", "PostName"],
              [[f"SHF-{n:06d}", stamp(n % 300, 420), stamp(n % 300, 900), "Scheduled",
                users[n % len(users)], SITES[n % len(SITES)], f"POST-{n % 50:03d}", f"Post {n % 50}"]
               for n in range(dispatches)])
    (data / "categories.json").write_text(json.dumps(
        {"categories": {"Safety": ["Hazard", "Spill"], "Access Control": []}}), encoding="utf-8")
    (data / "preferences.json").write_text(json.dumps(
        {"users": {name: {"theme": "day", "language": "en"} for name in users}}), encoding="utf-8")
    (data / "email_settings.json").write_text(json.dumps(
        {"enabled": False, "smtp_host": "smtp.example.org", "smtp_port": 587}), encoding="utf-8")
    write_csv(data, "end_of_shift_reports.csv",
              ["ShiftReportID", "ShiftStart", "ShiftEnd", "Dispatcher", "Narrative", "MetricsJSON", "CreatedAt"],
              [[f"EOS-{n:05d}", stamp(n % 300, 420), stamp(n % 300, 1140), users[0], "Quiet",
                json.dumps({"orders": n % 9}), stamp(n % 300, 1150)] for n in range(200)])


if __name__ == "__main__":
    main()
