#!/usr/bin/env python3
"""GET /api/v1/operations/inbox and GET /api/v1/dashboard/summary as a dispatcher on
SQLite, over 200 active dispatch orders, 500 open reports, 400 shifts near now, 40
posts, 150 GPS locations and 5 open emergencies, against GET /api/v1/auth/me in the
same run. Each route is called one request at a time on a keep-alive connection (as the
application frame does), then by 4 connections at once.

Usage: bench/inbox/run.py [BIN_DIR]   (default: build/test/bin; target teskar-api)
Target: the inbox's p50 under 30 ms and p99 under 100 ms.
"""
import datetime
import http.client
import os
import sqlite3
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dispatch_list"))
from service import Service  # noqa: E402

OFFICERS = 150
ORDERS = 200
REPORTS = 500
SHIFTS = 400
POSTS = 40
EMERGENCIES = 5
REQUESTS = 300
P50_TARGET_MS = 30.0
P99_TARGET_MS = 100.0


def stamp(moment):
    return moment.strftime("%Y-%m-%d %H:%M:%S.%f")


def filler(declared_type):
    """A value for a NOT NULL column without default that the row leaves out."""
    kind = (declared_type or "").upper()
    if "INT" in kind or "BOOL" in kind:
        return 0
    if "REAL" in kind or "FLOA" in kind or "DOUB" in kind or "NUMERIC" in kind:
        return 0.0
    if "JSON" in kind:
        return "[]"
    if "TIME" in kind or "DATE" in kind:
        return stamp(datetime.datetime.utcnow())
    return ""


def insert(db, table, rows):
    """Rows (dicts) with every other NOT NULL column of the table filled in."""
    columns = db.execute(f"PRAGMA table_info({table})").fetchall()
    names = [c[1] for c in columns]
    for row in rows:
        for _, name, declared, not_null, default, primary in columns:
            if name not in row and not_null and default is None and not primary:
                row[name] = filler(declared)
    used = [n for n in names if n in rows[0]]
    db.executemany(f"INSERT INTO {table} ({', '.join(used)}) VALUES "
                   f"({', '.join('?' for _ in used)})",
                   [tuple(row.get(n) for n in used) for row in rows])


def store_operation(database):
    now = datetime.datetime.utcnow().replace(microsecond=0)
    ago = lambda minutes: stamp(now - datetime.timedelta(minutes=minutes))  # noqa: E731
    officers = [f"officer{n:03d}" for n in range(OFFICERS)]
    with sqlite3.connect(database, timeout=30) as db:
        hash_ = db.execute("SELECT password_hash FROM users LIMIT 1").fetchone()[0]
        insert(db, "users", [{"username": name, "password_hash": hash_, "role": "staff",
                              "active": 1, "full_name": name} for name in officers])
        insert(db, "officer_statuses", [
            {"username": name, "status": "Off Duty" if n % 10 == 0 else "Available",
             "site": f"Site {n % 4}", "last_updated": ago(5)} for n, name in enumerate(officers)])
        insert(db, "sites", [{"name": f"Site {n}", "latitude": 40.0 + n / 100,
                              "longitude": -74.0, "geofence_radius_m": 500, "active": 1}
                             for n in range(4)])
        insert(db, "posts", [
            {"post_id": f"POST-{n:03d}", "site": f"Site {n % 4}", "post_name": f"Post {n}",
             "minimum_staff": 2, "critical_post": int(n % 5 == 0), "default_start": "00:00",
             "default_end": "23:59", "active": 1, "created_at": ago(9999),
             "updated_at": ago(9999)} for n in range(POSTS)])
        statuses = ["New", "Acknowledged", "En Route", "On Scene"]
        priorities = ["Routine", "Priority", "Urgent", "Emergency"]
        orders = []
        for n in range(ORDERS):
            status = statuses[n % 4]
            row = {"dispatch_id": f"DSP-BENCH-{n:05d}", "created_at": ago(n % 120),
                   "priority": priorities[n % 4 if n % 7 == 0 else 0], "site": f"Site {n % 4}",
                   "title": f"Check point {n}", "assigned_to": officers[n % OFFICERS],
                   "created_by": "dispatcher", "status": status, "escalation_level": "None",
                   "email_recipients": "[]", "last_updated": ago(n % 120)}
            if status != "New":
                row["acknowledged_at"] = ago(n % 60)
            if status in ("En Route", "On Scene"):
                row["en_route_at"] = ago(n % 40)
            if status == "On Scene":
                row["on_scene_at"] = ago(n % 20)
            orders.append(row)
        insert(db, "dispatch_orders", orders)
        report_statuses = ["Open", "Under Review", "Monitoring", "Resolved"]
        insert(db, "reports", [
            {"report_id": f"RPT-BENCH-{n:05d}", "submitted_at": ago(n * 7),
             "site": f"Site {n % 4}", "category": "Safety" if n % 3 else "",
             "risk": float(n % 5 + 1), "submitted_by": officers[n % OFFICERS],
             "status": report_statuses[n % 4],
             "assigned_to": officers[(n + 1) % OFFICERS] if n % 2 else "",
             "due_date": ago((n * 37) % 3000 - 1500) if n % 3 else None,
             "follow_up_required": int(n % 4 == 0), "email_recipients": "[]",
             "image_names": "[]", "last_updated": ago(n)} for n in range(REPORTS)])
        shift_statuses = ["Scheduled", "Confirmed", "Checked In", "Scheduled", "Checked In",
                          "Call-Off", "No Show", "Completed"]
        insert(db, "shifts", [
            {"shift_id": f"SHF-BENCH-{n:05d}", "start_at": ago(180 - (n * 7) % 1500),
             "end_at": ago(180 - (n * 7) % 1500 - 480), "username": officers[n % OFFICERS],
             "site": f"Site {n % 4}", "post_id": f"POST-{n % POSTS:03d}",
             "post_name": f"Post {n % POSTS}", "status": shift_statuses[n % 8],
             "created_at": ago(9999), "last_updated": ago(9999)} for n in range(SHIFTS)])
        insert(db, "gps_locations", [
            {"username": name, "latitude": 40.0 + (n % 4) / 100 + (0.02 if n % 9 == 0 else 0),
             "longitude": -74.0, "received_at": ago((n % 12) / 2), "sharing_enabled": 1,
             "device_state": "Live", "error_message": "", "site": f"Site {n % 4}",
             "officer_status": "Available", "source": "Browser"}
            for n, name in enumerate(officers)])
        insert(db, "emergency_events", [
            {"sos_id": f"SOS-BENCH-{n}", "username": officers[n], "created_at": ago(n),
             "status": "Active" if n % 2 == 0 else "Acknowledged", "site": f"Site {n % 4}",
             "last_updated": ago(n)} for n in range(EMERGENCIES)])


def percentile(values, q):
    ordered = sorted(values)
    return ordered[int(q * (len(ordered) - 1))]


def timed(port, path, token, count):
    """Latencies in ms of `count` requests one after another on one connection."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    headers = {"Authorization": "Bearer " + token}
    latencies = []
    for _ in range(count):
        started = time.perf_counter()
        connection.request("GET", path, headers=headers)
        response = connection.getresponse()
        body = response.read()
        latencies.append((time.perf_counter() - started) * 1000)
        if response.status != 200:
            sys.exit(f"{path}: {response.status} {body[:200]!r}")
    connection.close()
    return latencies


def concurrent(port, path, token, connections, count):
    results = [[] for _ in range(connections)]
    threads = [threading.Thread(target=lambda i=i: results[i].extend(
        timed(port, path, token, count))) for i in range(connections)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return [value for part in results for value in part]


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/test/bin"
    with Service(bin_dir) as service:
        token = service.sign_in("dispatcher")
        store_operation(service.database)
        inbox = service.call("GET", "/operations/inbox", token)  # stores the levels once
        print(f"inbox: {len(inbox['items'])} items, counts {inbox['counts']}")
        rows = []
        for label, path in (("GET /auth/me", "/api/v1/auth/me"),
                            ("GET /operations/inbox", "/api/v1/operations/inbox"),
                            ("GET /dashboard/summary", "/api/v1/dashboard/summary")):
            timed(service.port, path, token, 10)  # warm-up
            alone = timed(service.port, path, token, REQUESTS)
            shared = concurrent(service.port, path, token, 4, REQUESTS // 4)
            rows.append((label, alone, shared))
    for label, alone, shared in rows:
        print(f"{label:24s} 1 connection: p50 {percentile(alone, 0.5):7.2f} ms  "
              f"p99 {percentile(alone, 0.99):7.2f} ms   4 connections: "
              f"p50 {percentile(shared, 0.5):7.2f} ms  p99 {percentile(shared, 0.99):7.2f} ms")
    inbox_alone = rows[1][1]
    ok = percentile(inbox_alone, 0.5) < P50_TARGET_MS and percentile(inbox_alone, 0.99) < P99_TARGET_MS
    print(f"target inbox p50 < {P50_TARGET_MS:.0f} ms and p99 < {P99_TARGET_MS:.0f} ms "
          f"(1 connection): {'ok' if ok else 'MISSED'}")


if __name__ == "__main__":
    main()
