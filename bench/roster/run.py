#!/usr/bin/env python3
"""The roster reads of teskar-api against GET /auth/me of the same service, in one run.

  1. GET /api/v1/roster over 47 days holding 3,000 shifts, under wrk beside GET
     /api/v1/auth/me (requests/s, p50, p99), then one request at a time (best, median of 9);
  2. GET /api/v1/roster/export/csv of 10,000 shifts: the time of one download (best and
     median of 5) beside one GET /api/v1/auth/me.

The shifts are written straight into the service's SQLite file while it is stopped.

Usage: bench/roster/run.py [BIN_DIR]   (default: build/bench/bin; build with
       cmake -DTESKAR_BUILD_BENCH=ON, target teskar-api)
Targets: the list's p50 under 100 ms, the CSV under 500 ms. Needs wrk (Debian package).
"""
import datetime
import glob
import http.client
import json
import os
import re
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

PASSWORD = "bench-night-shift-password"
DAYS = 47
LIST_SHIFTS = 3_000
CSV_SHIFTS = 10_000
OFFICERS = 60
FIRST_DAY = datetime.datetime(2026, 3, 1)
STATUSES = ["Scheduled", "Confirmed", "Checked In", "Completed", "Call-Off", "No Show", "Cancelled"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def request(port, method, path, token=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    headers = {"Authorization": "Bearer " + token} if token else {}
    connection.request(method, path, headers=headers)
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, data


class Service:
    """teskar-api on one data directory, started and stopped on demand."""

    def __init__(self, bin_dir, data_dir):
        self.binary = os.path.join(bin_dir, "teskar-api")
        self.port = free_port()
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin"),
                    "HOME": os.environ.get("HOME", "/tmp"),
                    "TESKAR_DESKTOP_DATA_DIR": data_dir,
                    "TESKAR_DESKTOP_API_PORT": str(self.port),
                    "TESKAR_SEED_PASSWORD": PASSWORD}
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen([self.binary], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                sys.exit(f"teskar-api exited with {self.process.returncode}")
            try:
                if request(self.port, "GET", "/health")[0] == 200:
                    return self
            except OSError:
                pass
            time.sleep(0.05)
        sys.exit("teskar-api did not answer /health")

    def __exit__(self, *_):
        self.process.terminate()
        self.process.wait()

    def sign_in(self):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        connection.request("POST", "/api/v1/auth/login",
                           body=json.dumps({"username": "admin", "password": PASSWORD}),
                           headers={"Content-Type": "application/json"})
        response = connection.getresponse()
        body = response.read()
        if response.status != 200:
            sys.exit(f"sign-in failed: {response.status} {body!r}")
        return json.loads(body)["access_token"]


def stored(moment):
    return moment.strftime("%Y-%m-%d %H:%M:%S.%f")


def add_shifts(database, first, count):
    """Shifts `first` .. `first + count - 1`, spread evenly over DAYS days."""
    rows = []
    for i in range(first, first + count):
        start = FIRST_DAY + datetime.timedelta(days=i % DAYS, hours=(i // DAYS) % 16,
                                               minutes=(i * 7) % 60)
        end = start + datetime.timedelta(hours=8)
        status = STATUSES[i % len(STATUSES)]
        confirmed = stored(start - datetime.timedelta(hours=3)) if status != "Scheduled" else None
        rows.append((f"SHF-BENCH-{i:06d}", stored(start), stored(end), f"bench.officer.{i % OFFICERS}",
                     "Main Facility", "POST-DEMO-MAIN" if i % 2 else "", "Main Entrance" if i % 2 else "",
                     "Security Officer", status, confirmed, None, None, f"Bench shift {i}, gate \"B\"",
                     "", "", stored(start - datetime.timedelta(days=2)), "bench",
                     stored(start - datetime.timedelta(days=1)), "bench"))
    with sqlite3.connect(database) as connection:
        connection.executemany("INSERT INTO shifts VALUES (" + ", ".join("?" * 19) + ")", rows)


def wrk(port, path, token):
    output = subprocess.run(
        ["wrk", "--latency", "-t", "2", "-c", "4", "-d", "5s", "-H", f"Authorization: Bearer {token}",
         f"http://127.0.0.1:{port}{path}"], check=True, capture_output=True, text=True).stdout
    if "Non-2xx" in output:
        sys.exit(f"wrk saw answers other than 200 on {path}:\n{output}")

    def latency(percent):
        found = re.search(rf"{percent}%\s+([\d.]+)(us|ms|s)\b", output)
        return float(found.group(1)) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[found.group(2)]
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", output).group(1))
    return rate, latency(50), latency(99)


def timed(port, path, token):
    started = time.perf_counter()
    status, body = request(port, "GET", path, token)
    elapsed = (time.perf_counter() - started) * 1000
    if status != 200:
        sys.exit(f"GET {path} answered {status}")
    return elapsed, body


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bin"
    with tempfile.TemporaryDirectory() as data_dir:
        service = Service(bin_dir, data_dir)
        with service:  # the first start creates the tables and the sample data
            pass
        database = glob.glob(os.path.join(data_dir, "**", "*.db"), recursive=True)[0]
        add_shifts(database, 0, LIST_SHIFTS)

        last = FIRST_DAY + datetime.timedelta(days=DAYS)
        list_path = (f"/api/v1/roster?start={FIRST_DAY:%Y-%m-%dT%H:%M:%S}Z"
                     f"&end={last:%Y-%m-%dT%H:%M:%S}Z")
        with service:
            token = service.sign_in()
            status, body = request(service.port, "GET", list_path, token)
            if status != 200 or len(json.loads(body)) != LIST_SHIFTS:
                sys.exit(f"the list answered {status} with {len(json.loads(body))} shifts")
            me = wrk(service.port, "/api/v1/auth/me", token)
            listed = wrk(service.port, list_path, token)
            # One request at a time as well: on a busy machine wrk's figures hold the wait
            # for a core, these show the work of one request.
            alone = sorted(timed(service.port, list_path, token)[0] for _ in range(9))
        print(f"{'GET /auth/me':36s} {me[0]:8.0f} req/s  p50 {me[1]:7.2f} ms  p99 {me[2]:7.2f} ms")
        print(f"{'GET /roster (47 days, 3,000 shifts)':36s} {listed[0]:8.0f} req/s  "
              f"p50 {listed[1]:7.2f} ms  p99 {listed[2]:7.2f} ms  "
              f"p50 ratio to /auth/me {listed[1] / me[1]:.1f}  (p50 < 100 ms) "
              f"{'ok' if listed[1] < 100 else 'BELOW TARGET'}")
        print(f"{'GET /roster, one at a time':36s} best {alone[0]:7.2f} ms  median {alone[4]:7.2f} ms")

        add_shifts(database, LIST_SHIFTS, CSV_SHIFTS - LIST_SHIFTS)
        with service:
            token = service.sign_in()
            me_times, csv_times = [], []
            for _ in range(5):
                me_times.append(timed(service.port, "/api/v1/auth/me", token)[0])
                elapsed, body = timed(service.port, "/api/v1/roster/export/csv", token)
                csv_times.append(elapsed)
                lines = body.count(b"\r\n")
                if lines != CSV_SHIFTS + 1:
                    sys.exit(f"the CSV holds {lines - 1} shifts")
        best, median = min(csv_times), statistics.median(csv_times)
        print(f"{'GET /auth/me (one request)':36s} best {min(me_times):7.2f} ms  "
              f"median {statistics.median(me_times):7.2f} ms")
        print(f"{'GET /roster/export/csv (10,000)':36s} best {best:7.2f} ms  median {median:7.2f} ms  "
              f"{len(body) / 1e6:.1f} MB  (< 500 ms) {'ok' if median < 500 else 'BELOW TARGET'}")


if __name__ == "__main__":
    main()
