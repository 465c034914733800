#!/usr/bin/env python3
"""Resident memory of teskar-api through mixed load and the rest after it, two builds
side by side.

Two services on fresh data directories, one of each build (BEFORE_BIN and AFTER_BIN, each
a folder holding teskar-api and http_site_server), get the same mixed load at the same
time from client processes of their own: reports filed, evidence uploaded, report PDFs,
dispatch orders created and moved through their statuses, GPS fixes, SOS raised and
resolved, the dispatch, report, inbox and dashboard reads, the dispatch CSV and
end-of-shift previews. Then the load stops and both rest. Resident memory (VmRSS) of
each is sampled every second.

Usage: bench/memory_soak/run.py BEFORE_BIN AFTER_BIN [--database sqlite|postgresql|both]
                                 [--load-seconds 600] [--idle-seconds 60] [--clients 16]
Printed per backend and build: RSS at start, highest under load, at the end of the load,
after the rest, and the requests answered (by kind).
"""
import argparse
import http.client
import json
import multiprocessing
import os
import random
import sys
import threading
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from service import BACKENDS, NAMES, PostgresServer, Service  # noqa: E402

USERS = ("admin", "dispatcher", "supervisor", "staff", "manager")
NARRATIVE = ("Patrol found the east gate unlatched; the area was checked, the latch "
             "secured and the client's duty manager told. ") * 12
EVIDENCE = ("Gate log line, badge reader export, camera note.\n" * 20000).encode()  # ~1 MiB


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


class Client:
    """One keep-alive connection to a service, remade after any failure."""

    def __init__(self, port, tokens):
        self.port, self.tokens = port, tokens
        self.connection = None

    def call(self, method, path, user, body=None, raw=None, content_type="application/json"):
        headers = {"Authorization": "Bearer " + self.tokens[user]}
        data = raw
        if body is not None:
            data = json.dumps(body)
        if data is not None:
            headers["Content-Type"] = content_type
        for attempt in range(2):
            try:
                if self.connection is None:
                    self.connection = http.client.HTTPConnection("127.0.0.1", self.port,
                                                                 timeout=120)
                self.connection.request(method, "/api/v1" + path, body=data, headers=headers)
                response = self.connection.getresponse()
                payload = response.read()
                return response.status, payload
            except (OSError, http.client.HTTPException):
                self.connection = None
                if attempt:
                    raise
        return 0, b""


def multipart(files):
    boundary = uuid.uuid4().hex
    parts = []
    for name, content in files:
        parts.append(f"--{boundary}\r\nContent-Disposition: form-data; name=\"files\"; "
                     f"filename=\"{name}\"\r\nContent-Type: text/plain\r\n\r\n".encode())
        parts.append(content + b"\r\n")
    parts.append(f"--{boundary}--\r\n".encode())
    return b"".join(parts), f"multipart/form-data; boundary={boundary}"


class Mix:
    """The operations of the load, drawn by weight; each answers (kind, status)."""

    def __init__(self, client, rng):
        self.client, self.rng = client, rng
        self.reports, self.orders = [], []

    def file_report(self):
        status, body = self.client.call("POST", "/reports", "staff", {
            "site": "Main Facility", "category": "Security", "risk": 3,
            "comments": NARRATIVE, "actions_taken": "Latch secured", "follow_up_required": True})
        if status == 201:
            self.reports.append(json.loads(body)["report_id"])
        return "report create", status

    def upload_evidence(self):
        if not self.reports:
            return self.file_report()
        data, kind = multipart([("gate-log.txt", EVIDENCE), ("badge.csv", EVIDENCE[:200000])])
        status, _ = self.client.call("POST", f"/reports/{self.rng.choice(self.reports)}/evidence",
                                     "staff", raw=data, content_type=kind)
        return "evidence upload", status

    def report_pdf(self):
        if not self.reports:
            return self.file_report()
        status, _ = self.client.call("GET", f"/reports/{self.rng.choice(self.reports)}/export/pdf",
                                     "manager")
        return "report PDF", status

    def create_order(self):
        status, body = self.client.call("POST", "/dispatch", "dispatcher", {
            "site": "Main Facility", "title": "Check the loading dock", "priority": "Priority",
            "instructions": NARRATIVE[:400], "assigned_to": "staff",
            "assignment_override_reason": "Soak load"})
        if status == 201:
            self.orders.append([json.loads(body)["dispatch_id"], 0])
        return "dispatch create", status

    def move_order(self):
        steps = ("Acknowledged", "En Route", "On Scene", "Completed")
        open_orders = [order for order in self.orders if order[1] < len(steps)]
        if not open_orders:
            return self.create_order()
        order = self.rng.choice(open_orders)
        status, _ = self.client.call("PATCH", f"/dispatch/{order[0]}", "staff",
                                     {"status": steps[order[1]], "response_note": "On it"})
        order[1] += 1
        if order[1] == len(steps):
            self.orders.remove(order)
        return "dispatch move", status

    def gps_fix(self):
        user = self.rng.choice(("staff", "supervisor", "manager"))
        status, _ = self.client.call("PUT", "/gps/me", user, {
            "latitude": 40.7 + self.rng.random() / 100, "longitude": -74.0 + self.rng.random() / 100,
            "accuracy_meters": 8})
        return "GPS fix", status

    def sos(self):
        status, body = self.client.call("POST", "/mobile/sos", "supervisor", {"note": "Soak"})
        if status == 201:
            self.client.call("POST", f"/mobile/sos/{json.loads(body)['sos_id']}/resolve",
                             "dispatcher", {"note": "Clear"})
        return "SOS raise and resolve", status

    def read(self, kind, path, user):
        status, _ = self.client.call("GET", path, user)
        return kind, status

    def preview(self):
        """The last twelve hours, which hold the load's own orders."""
        end = time.time() + 60
        window = [time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(moment))
                  for moment in (end - 12 * 3600, end)]
        status, _ = self.client.call("POST", "/end-of-shift/preview", "supervisor", {
            "shift_start": window[0], "shift_end": window[1]})
        return "end-of-shift preview", status

    def operations(self):
        return (
            (4, self.file_report), (1, self.upload_evidence), (1, self.report_pdf),
            (3, self.create_order), (6, self.move_order), (8, self.gps_fix), (0.3, self.sos),
            (4, lambda: self.read("dispatch list", "/dispatch?limit=250", "dispatcher")),
            (4, lambda: self.read("report list", "/reports?limit=100", "manager")),
            (3, lambda: self.read("inbox", "/operations/inbox", "dispatcher")),
            (2, lambda: self.read("dashboard", "/dashboard/summary", "dispatcher")),
            (0.3, lambda: self.read("dispatch CSV", "/dispatch/export/csv", "dispatcher")),
            (0.5, self.preview),
        )


def drive(port, tokens, seconds, seed, counts):
    """One client thread: operations drawn by weight until `seconds` pass."""
    rng = random.Random(seed)
    mix = Mix(Client(port, tokens), rng)
    operations = mix.operations()
    weights = [weight for weight, _ in operations]
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        operation = rng.choices(operations, weights)[0][1]
        kind, status = operation()
        key = kind if 200 <= status < 300 else f"{kind} -> {status}"
        counts[key] = counts.get(key, 0) + 1


def load(port, tokens, seconds, clients, seed, result):
    """A process of `clients` threads on one service; the counts go to `result`."""
    counts = [{} for _ in range(clients)]
    threads = [threading.Thread(target=drive, args=(port, tokens, seconds, seed * 1000 + i,
                                                    counts[i])) for i in range(clients)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    total = {}
    for part in counts:
        for key, value in part.items():
            total[key] = total.get(key, 0) + value
    result.put(total)


def soak(services, arguments):
    """Loads `services` {label: Service} at once, then lets them rest; their figures."""
    tokens = {label: {user: service.sign_in(user) for user in USERS}
              for label, service in services.items()}
    figures = {label: {"start": rss_mib(service.process.pid), "peak": 0.0}
               for label, service in services.items()}
    results = {label: multiprocessing.Queue() for label in services}
    workers = [multiprocessing.Process(target=load, args=(
        service.port, tokens[label], arguments.load_seconds, arguments.clients, 7,
        results[label])) for label, service in services.items()]
    for worker in workers:
        worker.start()
    began = time.monotonic()
    next_note = began
    while any(worker.is_alive() for worker in workers):
        for label, service in services.items():
            figures[label]["peak"] = max(figures[label]["peak"], rss_mib(service.process.pid))
        if time.monotonic() >= next_note:
            print(f"  {time.monotonic() - began:5.0f} s: " + ", ".join(
                f"{label} {rss_mib(service.process.pid):.0f} MiB"
                for label, service in services.items()), flush=True)
            next_note += 60
        time.sleep(1)
    for label, service in services.items():
        figures[label]["requests"] = results[label].get()
        figures[label]["loaded"] = rss_mib(service.process.pid)
    for worker in workers:
        worker.join()
    time.sleep(arguments.idle_seconds)
    for label, service in services.items():
        figures[label]["rested"] = rss_mib(service.process.pid)
    return figures


def show(backend, figures):
    print(f"\n{NAMES[backend]}: RSS in MiB")
    print(f"{'build':8s} {'start':>7s} {'peak':>7s} {'loaded':>7s} {'rested':>7s} {'requests':>9s}")
    for label, figure in figures.items():
        answered = sum(count for kind, count in figure["requests"].items() if "->" not in kind)
        print(f"{label:8s} {figure['start']:7.0f} {figure['peak']:7.0f} {figure['loaded']:7.0f} "
              f"{figure['rested']:7.0f} {answered:9d}")
    for label, figure in figures.items():
        print(f"  {label}: " + ", ".join(f"{kind} {count}"
                                         for kind, count in sorted(figure["requests"].items())))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before_bin")
    parser.add_argument("after_bin")
    parser.add_argument("--database", choices=BACKENDS + ("both",), default="both")
    parser.add_argument("--load-seconds", type=int, default=600)
    parser.add_argument("--idle-seconds", type=int, default=60)
    parser.add_argument("--clients", type=int, default=16)
    arguments = parser.parse_args()
    backends = BACKENDS if arguments.database == "both" else (arguments.database,)
    print(f"{arguments.load_seconds} s of load with {arguments.clients} clients per service, "
          f"then {arguments.idle_seconds} s of rest; load average "
          f"{os.getloadavg()[0]:.1f} on {os.cpu_count()} cores at the start")
    for backend in backends:
        postgres = PostgresServer().__enter__() if backend == "postgresql" else None
        try:
            services = {"before": Service(arguments.before_bin, backend=backend, postgres=postgres),
                        "after": Service(arguments.after_bin, backend=backend, postgres=postgres)}
            for service in services.values():
                service.__enter__()
            try:
                show(backend, soak(services, arguments))
            finally:
                for service in services.values():
                    service.__exit__()
        finally:
            if postgres:
                postgres.__exit__(None, None, None)
    print(f"\nload average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
