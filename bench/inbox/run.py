#!/usr/bin/env python3
"""GET /api/v1/operations/inbox and GET /api/v1/dashboard/summary as a dispatcher over
200 active dispatch orders, 500 open reports, 400 shifts near now, 40 posts, 150 GPS
locations and 5 open emergencies, against GET /health and GET /api/v1/auth/me in the same
run, on SQLite and on PostgreSQL (bench/service.py), each figure on both back to back.
Each route is called one request at a time on a keep-alive connection (as the
application frame does), then by 4 connections at once.

Usage: bench/inbox/run.py [BIN_DIR] [--database sqlite|postgresql|both]
       (default build/release/bin, both; targets teskar-api and http_site_server)
Targets: the inbox's p50 at most 10 ms on one connection and 20 ms on four, p99 under
100 ms on one; PostgreSQL within 1.5x of SQLite.
"""
import datetime
import http.client
import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from service import Figures, Services, SqliteDatabase, backends_from_arguments, check_counts  # noqa: E402,E501

OFFICERS = 150
ORDERS = 200
REPORTS = 500
SHIFTS = 400
POSTS = 40
EMERGENCIES = 5
REQUESTS = 300
P50_TARGET_MS = 10.0
P50_SHARED_TARGET_MS = 20.0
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


def insert(database, table, rows):
    """Rows (dicts) with every other NOT NULL column of the table filled in."""
    columns = database.columns(table)
    for row in rows:
        for name, declared, required in columns:
            if name not in row and required:
                row[name] = filler(declared)
    used = [name for name, _, _ in columns if any(name in row for row in rows)]
    database.insert(table, [{name: row.get(name) for name in used} for row in rows])


def store_operation(database):
    """The data set, into a database of bench/service.py or an SQLite file's path."""
    now = datetime.datetime.utcnow().replace(microsecond=0)
    ago = lambda minutes: stamp(now - datetime.timedelta(minutes=minutes))  # noqa: E731
    officers = [f"officer{n:03d}" for n in range(OFFICERS)]
    db = SqliteDatabase(database) if isinstance(database, str) else database
    hash_ = db.select("users")[0]["password_hash"]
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


ROUTES = (("GET /health", "/health"), ("GET /auth/me", "/api/v1/auth/me"),
          ("GET /operations/inbox", "/api/v1/operations/inbox"),
          ("GET /dashboard/summary", "/api/v1/dashboard/summary"))


def main():
    bin_dir, backends = backends_from_arguments(__doc__.splitlines()[0])
    measured = {}  # (label, backend) -> (one connection's latencies, four connections')
    with Services(bin_dir, backends) as services:
        services.start()
        tokens = {}
        for service in services:
            tokens[service.backend] = service.sign_in("dispatcher")
            store_operation(service.database)
        check_counts(services, {("users", "role = 'staff' AND username LIKE 'officer___'"): OFFICERS,
                                ("dispatch_orders", "dispatch_id LIKE 'DSP-BENCH-%'"): ORDERS,
                                ("reports", "report_id LIKE 'RPT-BENCH-%'"): REPORTS,
                                ("shifts", "shift_id LIKE 'SHF-BENCH-%'"): SHIFTS,
                                ("posts", "post_id LIKE 'POST-___'"): POSTS,
                                ("gps_locations", "username LIKE 'officer___'"): OFFICERS,
                                ("emergency_events", "sos_id LIKE 'SOS-BENCH-%'"): EMERGENCIES})
        for service in services:
            token = tokens[service.backend]
            inbox = service.call("GET", "/operations/inbox", token)  # stores the levels once
            print(f"{service.name:10s} inbox: {len(inbox['items'])} items, counts {inbox['counts']}")
        for label, path in ROUTES:
            for service in services:
                token = tokens[service.backend]
                timed(service.port, path, token, 10)  # warm-up
                alone, cpu = service.cpu_per_request_us(
                    lambda: timed(service.port, path, token, REQUESTS), REQUESTS)
                shared = concurrent(service.port, path, token, 4, REQUESTS // 4)
                measured[label, service.backend] = (alone, shared, cpu)

    figures = Figures(backends)
    for backend in backends:
        figures.baseline(backend, latency=percentile(measured["GET /health", backend][0], 0.5),
                         cpu=measured["GET /health", backend][2])
    targets = {("GET /operations/inbox", 0, 0.5): P50_TARGET_MS,
               ("GET /operations/inbox", 0, 0.99): P99_TARGET_MS,
               ("GET /operations/inbox", 1, 0.5): P50_SHARED_TARGET_MS}
    for label, _ in ROUTES:
        figures.add(f"{label} 1 conn. CPU/request, µs",
                    {b: measured[label, b][2] for b in backends}, "cpu")
        for side, connections in ((0, "1 connection"), (1, "4 connections")):
            for q in (0.5, 0.99):
                target = targets.get((label, side, q))
                figures.add(f"{label} {connections} p{round(q * 100)}, ms",
                            {b: percentile(measured[label, b][side], q) for b in backends}, "ms",
                            f"<= {target:.0f} ms" if target else None,
                            (lambda value, ratio, t=target: value <= t) if target else None)
    figures.print()
    print("/health columns of ms rows: the multiple of GET /health's p50 on one connection.")


if __name__ == "__main__":
    main()
