#!/usr/bin/env python3
"""POST /api/v1/roster/bulk with long name lists, beside a one-name request of the same run.

Two lists per size (50,000, 200,000 and 400,000 names):
  - "repeats": the three field officers over and over, with blanks around some (three
    shifts are made, on a day of their own each time);
  - "unknown": one officer, then distinct names of no account (refused with 422).
Each request is timed on its own connection, best and median of three.

Usage: bench/roster_bulk/run.py [BIN_DIR]   (default: build/bench/bin; target teskar-api)
Target: 400,000 names refused or done within 5 s.
"""
import datetime
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dispatch_list"))
from service import Service, request  # noqa: E402

SIZES = [50_000, 200_000, 400_000]
RUNS = 3
OFFICERS = [" staff", "manager ", "supervisor"]


def timed_bulk(service, token, names, day, expected):
    start = datetime.datetime(2026, 3, 1) + datetime.timedelta(days=day)
    body = {"start_at": start.isoformat() + "Z",
            "end_at": (start + datetime.timedelta(hours=8)).isoformat() + "Z",
            "usernames": names, "site": "Main Facility"}
    began = time.perf_counter()
    status, data = request(service.port, "POST", "/api/v1/roster/bulk", body, token)
    elapsed = time.perf_counter() - began
    if status != expected:
        sys.exit(f"{len(names)} names: {status} {data[:200]!r}")
    return elapsed


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bin"
    with Service(bin_dir) as service:
        token = service.sign_in("dispatcher")
        day = 0

        def series(names, expected):
            nonlocal day
            times = []
            for _ in range(RUNS):
                day += 1
                times.append(timed_bulk(service, token, names, day, expected))
            return min(times), statistics.median(times)

        best, median = series(["staff"], 201)
        print(f"{'baseline: 1 name':<28} best {best * 1000:9.1f} ms  median {median * 1000:9.1f} ms")
        for size in SIZES:
            repeats = [OFFICERS[i % 3] for i in range(size)]
            unknown = ["staff"] + [f"ghost.{i}" for i in range(size - 1)]
            for label, names, expected in (("repeats", repeats, 201), ("unknown", unknown, 422)):
                best, median = series(names, expected)
                print(f"{size:>7,} names, {label:<11} best {best * 1000:9.1f} ms  "
                      f"median {median * 1000:9.1f} ms")


if __name__ == "__main__":
    main()
