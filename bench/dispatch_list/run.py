#!/usr/bin/env python3
"""GET /api/v1/dispatch?limit=100 over 10,000 orders (200 of them active) against GET
/health of the same service, both with wrk and 16 connections in one run, and the time
of the full CSV export; on SQLite and on PostgreSQL (bench/service.py), each figure on
both back to back.

Usage: bench/dispatch_list/run.py [BIN_DIR] [--database sqlite|postgresql|both]
       (default build/release/bin, both; targets teskar-api and http_site_server)
Targets: at least 2,000 list requests per second and 0.1 of /health; PostgreSQL within
1.5x of SQLite. Needs wrk (Debian package). On PostgreSQL it also replays the statements
the server ran for one list with pgbench: the rate the database server alone allows.
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from service import (Figures, Services, backends_from_arguments, check_counts, pgbench_rate,  # noqa: E402,E501
                     request, statements_of, wrk)

ORDERS = 10_000
ACTIVE = 200
TARGET = 2000.0
TARGET_RATIO = 0.1


def store_orders(service, token):
    """One order made by the service, copied straight into its database until there are
    ORDERS of them, the newest ACTIVE still open."""
    template = service.call("POST", "/dispatch", token,
                            {"site": "North Gate", "title": "Check the gate",
                             "assigned_to": "staff",
                             "assignment_override_reason": "benchmark"}, 201)
    database = service.database
    row = database.select("dispatch_orders", dispatch_id=template["dispatch_id"])[0]
    database.execute("DELETE FROM dispatch_orders")
    rows = []
    for n in range(ORDERS):
        copy = dict(row)
        copy["dispatch_id"] = f"DSP-20260101-{n:08X}"
        copy["created_at"] = f"2026-01-01 {n // 3600 % 24:02d}:{n // 60 % 60:02d}:{n % 60:02d}"
        copy["status"] = "New" if n >= ORDERS - ACTIVE else "Completed"
        copy["title"] = f"Check gate {n}"
        rows.append(copy)
    database.insert("dispatch_orders", rows)


def csv_export_ms(service, token):
    times = []
    for _ in range(5):
        start = time.perf_counter()
        status, body = request(service.port, "GET", "/api/v1/dispatch/export/csv", token=token)
        times.append((time.perf_counter() - start) * 1000)
        rows = body.count(b"\r\n")
        if status != 200 or rows != ORDERS + 1:
            sys.exit(f"CSV export on {service.name}: {status}, {rows} rows")
    return statistics.median(times)


def main():
    bin_dir, backends = backends_from_arguments(__doc__.splitlines()[0])
    figures = Figures(backends)
    health, listing, csv = {}, {}, {}
    with Services(bin_dir, backends) as services:
        services.start()
        tokens = {}
        for service in services:
            tokens[service.backend] = service.sign_in("dispatcher")
            store_orders(service, tokens[service.backend])
        check_counts(services, {("dispatch_orders", None): ORDERS,
                                ("dispatch_orders", "status = 'New'"): ACTIVE})
        for service in services:
            # The first refresh stores the active orders' levels; later ones change nothing.
            service.call("GET", "/dispatch?limit=1", tokens[service.backend])
            # The pool opens its connections under the first load (on PostgreSQL each with
            # its password exchange and cold caches): a second of the list before measuring.
            wrk(service.port, "/api/v1/dispatch?limit=100", tokens[service.backend],
                duration="1s")
        for service in services:
            health[service.backend] = service.cpu_per_request_us(
                lambda: wrk(service.port, "/health"))
        for service in services:
            listing[service.backend] = service.cpu_per_request_us(
                lambda: wrk(service.port, "/api/v1/dispatch?limit=100", tokens[service.backend]))
        for service in services:
            after = wrk(service.port, "/health")
            if after.rate > health[service.backend][0].rate:
                health[service.backend] = after, health[service.backend][1]
        for service in services:
            csv[service.backend] = csv_export_ms(service, tokens[service.backend])
        replay = None
        for service in services:
            if service.backend == "postgresql":
                statements = statements_of(service, "/api/v1/dispatch?limit=100",
                                           tokens[service.backend])
                # The service reads the look and the page together, after the user.
                together = range(1, len(statements)) if len(statements) == 3 else ()
                replay = (len(statements), pgbench_rate(service, statements),
                          pgbench_rate(service, statements, pipelined=together) if together
                          else None)

    for backend in backends:
        figures.baseline(backend, rate=health[backend][0].rate, cpu=health[backend][1])
    each = lambda figure: {b: figure(b) for b in backends}  # noqa: E731
    figures.add("GET /health (best of before and after)", each(lambda b: health[b][0].rate),
                "rate")
    figures.add("  its CPU per request, µs (before)", each(lambda b: health[b][1]), "cpu")
    figures.add("GET /dispatch?limit=100 (10,000 orders)", each(lambda b: listing[b][0].rate),
                "rate", f">= {TARGET:.0f} req/s and {TARGET_RATIO} of /health",
                lambda value, ratio: value >= TARGET and ratio >= TARGET_RATIO)
    figures.add("  its CPU per request, µs", each(lambda b: listing[b][1]), "cpu")
    figures.add("  its p99, ms", each(lambda b: listing[b][0].p99), "ms")
    figures.add(f"GET /dispatch/export/csv ({ORDERS:,} orders), ms", csv, "ms")
    figures.print()
    if replay:
        count, rate, pipelined = replay

        def shares(rounds):
            line = f"{rounds:.0f} rounds/s ({rounds / health['postgresql'][0].rate:.3f} of /health"
            if "sqlite" in listing:
                line += f", {rounds / listing['sqlite'][0].rate:.2f} of SQLite's list"
            return line + ")"
        print(f"PostgreSQL alone: the {count} statements of one list, replayed by pgbench on 16 "
              f"connections, {shares(rate)}")
        if pipelined:
            print(f"  the look and the page in one round trip, as the service sends them: "
                  f"{shares(pipelined)}")

if __name__ == "__main__":
    main()
