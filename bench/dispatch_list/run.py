#!/usr/bin/env python3
"""GET /api/v1/dispatch?limit=100 over 10,000 orders (200 of them active) against GET
/health of the same service, both with wrk and 16 connections in one run, and the time
of the full CSV export.

Usage: bench/dispatch_list/run.py [BIN_DIR]   (default: build/test/bin; target teskar-api)
Target: at least 2,000 list requests per second on SQLite. Every list request runs the
escalation refresh, which must not take the write lock when it changes nothing. Needs
wrk (Debian package).
"""
import os
import sqlite3
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from service import Service, request, wrk  # noqa: E402

ORDERS = 10_000
ACTIVE = 200
TARGET = 2000.0


def store_orders(service, token):
    """One order made by the service, copied straight into its database until there are
    ORDERS of them, the newest ACTIVE still open."""
    template = service.call("POST", "/dispatch", token,
                            {"site": "North Gate", "title": "Check the gate",
                             "assigned_to": "staff",
                             "assignment_override_reason": "benchmark"}, 201)
    with sqlite3.connect(service.database, timeout=30) as db:
        db.row_factory = sqlite3.Row
        row = dict(db.execute("SELECT * FROM dispatch_orders WHERE dispatch_id = ?",
                              (template["dispatch_id"],)).fetchone())
        db.execute("DELETE FROM dispatch_orders")
        columns = list(row)
        rows = []
        for n in range(ORDERS):
            copy = dict(row)
            copy["dispatch_id"] = f"DSP-20260101-{n:08X}"
            copy["created_at"] = f"2026-01-01 {n // 3600 % 24:02d}:{n // 60 % 60:02d}:{n % 60:02d}"
            copy["status"] = "New" if n >= ORDERS - ACTIVE else "Completed"
            copy["title"] = f"Check gate {n}"
            rows.append(tuple(copy[c] for c in columns))
        db.executemany(f"INSERT INTO dispatch_orders ({', '.join(columns)}) VALUES "
                       f"({', '.join('?' for _ in columns)})", rows)


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/test/bin"
    with Service(bin_dir) as service:
        token = service.sign_in("dispatcher")
        store_orders(service, token)
        # The first refresh stores the active orders' levels; later ones change nothing.
        service.call("GET", "/dispatch?limit=1", token)

        health, health_p99 = wrk(service.port, "/health")
        listing, listing_p99 = wrk(service.port, "/api/v1/dispatch?limit=100", token)
        health_after, _ = wrk(service.port, "/health")

        times = []
        for _ in range(5):
            start = time.perf_counter()
            status, body = request(service.port, "GET", "/api/v1/dispatch/export/csv", token=token)
            times.append(time.perf_counter() - start)
            rows = body.count(b"\r\n")
            if status != 200 or rows != ORDERS + 1:
                sys.exit(f"CSV export: {status}, {rows} rows")

    health = max(health, health_after)
    print(f"GET /health                      {health:9.0f} req/s  p99 {health_p99:6.2f} ms")
    print(f"GET /api/v1/dispatch?limit=100   {listing:9.0f} req/s  p99 {listing_p99:6.2f} ms"
          f"  ({listing / health:.2f} of /health)")
    print(f"  target >= {TARGET:.0f} req/s: {'ok' if listing >= TARGET else 'BELOW TARGET'}")
    print(f"GET /api/v1/dispatch/export/csv  {ORDERS} orders in {statistics.median(times) * 1000:.0f} ms"
          f" (median of {len(times)}, {len(body) / 1e6:.1f} MB)")


if __name__ == "__main__":
    main()
