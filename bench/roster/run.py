#!/usr/bin/env python3
"""The roster reads of teskar-api against GET /health and GET /auth/me of the same service,
in one run, on SQLite and on PostgreSQL (bench/service.py), each figure on both back to back.

  1. GET /api/v1/roster over 47 days holding 3,000 shifts, under wrk beside GET /health and
     GET /api/v1/auth/me (requests/s, p50, p99), then one request at a time (best, median
     of 9);
  2. GET /api/v1/roster/export/csv of 10,000 shifts: the time of one download (best and
     median of 5) beside one GET /api/v1/auth/me.

The shifts are written straight into the service's database while it is stopped.

Usage: bench/roster/run.py [BIN_DIR] [--database sqlite|postgresql|both]
       (default build/release/bin, both; targets teskar-api and http_site_server)
Targets: the list's p50 at most 50 ms under wrk, the CSV under 500 ms; PostgreSQL within
1.5x of SQLite. Needs wrk (Debian package).
"""
import datetime
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from service import Figures, Services, backends_from_arguments, check_counts, request, wrk  # noqa: E402,E501

DAYS = 47
LIST_SHIFTS = 3_000
CSV_SHIFTS = 10_000
OFFICERS = 60
FIRST_DAY = datetime.datetime(2026, 3, 1)
STATUSES = ["Scheduled", "Confirmed", "Checked In", "Completed", "Call-Off", "No Show", "Cancelled"]
P50_TARGET_MS = 50.0
CSV_TARGET_MS = 500.0
BENCH_SHIFTS = ("shifts", "shift_id LIKE 'SHF-BENCH-%'")


def stored(moment):
    return moment.strftime("%Y-%m-%d %H:%M:%S.%f")


def add_shifts(database, first, count):
    """Shifts `first` .. `first + count - 1`, spread evenly over DAYS days."""
    names = [name for name, _, _ in database.columns("shifts")]
    rows = []
    for i in range(first, first + count):
        start = FIRST_DAY + datetime.timedelta(days=i % DAYS, hours=(i // DAYS) % 16,
                                               minutes=(i * 7) % 60)
        end = start + datetime.timedelta(hours=8)
        status = STATUSES[i % len(STATUSES)]
        confirmed = stored(start - datetime.timedelta(hours=3)) if status != "Scheduled" else None
        rows.append(dict(zip(names, (
            f"SHF-BENCH-{i:06d}", stored(start), stored(end), f"bench.officer.{i % OFFICERS}",
            "Main Facility", "POST-DEMO-MAIN" if i % 2 else "", "Main Entrance" if i % 2 else "",
            "Security Officer", status, confirmed, None, None, f"Bench shift {i}, gate \"B\"",
            "", "", stored(start - datetime.timedelta(days=2)), "bench",
            stored(start - datetime.timedelta(days=1)), "bench"), strict=True)))
    database.insert("shifts", rows)


def wrk_4(port, path, token=None):
    return wrk(port, path, token, connections=4)


def timed(port, path, token):
    started = time.perf_counter()
    status, body = request(port, "GET", path, token=token)
    elapsed = (time.perf_counter() - started) * 1000
    if status != 200:
        sys.exit(f"GET {path} answered {status}")
    return elapsed, body


def main():
    bin_dir, backends = backends_from_arguments(__doc__.splitlines()[0])
    last = FIRST_DAY + datetime.timedelta(days=DAYS)
    list_path = (f"/api/v1/roster?start={FIRST_DAY:%Y-%m-%dT%H:%M:%S}Z"
                 f"&end={last:%Y-%m-%dT%H:%M:%S}Z")
    health, me, listed, alone, me_one, csv, csv_size = {}, {}, {}, {}, {}, {}, {}
    with Services(bin_dir, backends) as services:
        services.start()  # the first start creates the tables and the sample data
        services.stop()
        for service in services:
            add_shifts(service.database, 0, LIST_SHIFTS)
        check_counts(services, {BENCH_SHIFTS: LIST_SHIFTS})

        services.start()
        tokens = {service.backend: service.sign_in() for service in services}
        for service in services:
            status, body = request(service.port, "GET", list_path, token=tokens[service.backend])
            if status != 200 or len(json.loads(body)) != LIST_SHIFTS:
                sys.exit(f"the list on {service.name} answered {status} with "
                         f"{len(json.loads(body))} shifts")
        for service in services:
            health[service.backend] = service.cpu_per_request_us(
                lambda: wrk_4(service.port, "/health"))
        for service in services:
            me[service.backend] = wrk_4(service.port, "/api/v1/auth/me", tokens[service.backend])
        for service in services:
            listed[service.backend] = service.cpu_per_request_us(
                lambda: wrk_4(service.port, list_path, tokens[service.backend]))
        # One request at a time as well: on a busy machine wrk's figures hold the wait
        # for a core, these show the work of one request.
        for service in services:
            alone[service.backend] = sorted(timed(service.port, list_path, tokens[service.backend])[0]
                                            for _ in range(9))
        services.stop()

        for service in services:
            add_shifts(service.database, LIST_SHIFTS, CSV_SHIFTS - LIST_SHIFTS)
        check_counts(services, {BENCH_SHIFTS: CSV_SHIFTS})
        services.start()
        for service in services:
            token = service.sign_in()
            me_times, csv_times = [], []
            for _ in range(5):
                me_times.append(timed(service.port, "/api/v1/auth/me", token)[0])
                elapsed, body = timed(service.port, "/api/v1/roster/export/csv", token)
                csv_times.append(elapsed)
                lines = body.count(b"\r\n")
                if lines != CSV_SHIFTS + 1:
                    sys.exit(f"the CSV on {service.name} holds {lines - 1} shifts")
            me_one[service.backend], csv[service.backend] = me_times, csv_times
            csv_size[service.backend] = len(body)
        services.stop()

    figures = Figures(backends)
    for backend in backends:
        figures.baseline(backend, rate=health[backend][0].rate, latency=health[backend][0].p50,
                         cpu=health[backend][1])
    each = lambda table: {b: table(b) for b in backends}  # noqa: E731
    figures.add("GET /health, wrk 4 connections", each(lambda b: health[b][0].rate), "rate")
    figures.add("  its CPU per request, µs", each(lambda b: health[b][1]), "cpu")
    figures.add("GET /auth/me, wrk 4 connections", each(lambda b: me[b].rate), "rate")
    figures.add("  its p50, ms", each(lambda b: me[b].p50), "ms")
    figures.add("GET /roster (3,000 shifts), wrk 4 connections",
                each(lambda b: listed[b][0].rate), "rate")
    figures.add("  its CPU per request, µs", each(lambda b: listed[b][1]), "cpu")
    figures.add("  its p50, ms", each(lambda b: listed[b][0].p50), "ms",
                f"<= {P50_TARGET_MS:.0f} ms", lambda value, ratio: value <= P50_TARGET_MS)
    figures.add("  its p99, ms", each(lambda b: listed[b][0].p99), "ms")
    figures.add("GET /roster one at a time, best, ms", each(lambda b: alone[b][0]), "ms")
    figures.add("GET /roster one at a time, median, ms", each(lambda b: alone[b][4]), "ms")
    figures.add("GET /auth/me one request, median, ms", each(lambda b: statistics.median(me_one[b])),
                "ms")
    figures.add(f"GET /roster/export/csv ({CSV_SHIFTS:,}), median, ms",
                each(lambda b: statistics.median(csv[b])), "ms", f"< {CSV_TARGET_MS:.0f} ms",
                lambda value, ratio: value < CSV_TARGET_MS)
    figures.add("  its best, ms", each(lambda b: min(csv[b])), "ms")
    figures.print()
    print("/health columns of ms rows: the multiple of GET /health's p50 under wrk "
          f"(4 connections); the CSV is {csv_size[backends[0]] / 1e6:.1f} MB.")


if __name__ == "__main__":
    main()
