#!/usr/bin/env python3
"""Signed-in routes of teskar-api against GET /health of the same service, in one run, on
SQLite and on PostgreSQL (bench/service.py), each figure on both back to back:

  1. wrk on /health, GET /auth/me and GET /users (requests/s, p99);
  2. the same two reads again while a writer loop creates and changes sites;
  3. a burst of 50 concurrent sign-ins for 10 s: sign-ins per second against the machine's
     hashing limit (cores / one Argon2id hash's single-core time, from security_bench
     pinned to one core), GET /auth/me's p99 meanwhile, and the service's peak memory.

Usage: bench/http/routes.py [BIN_DIR] [--database sqlite|postgresql|both]
       (default build/release/bin, both; build with cmake -DTESKAR_BUILD_BENCH=ON,
       targets teskar-api, http_site_server and security_bench)
Targets: /auth/me >= 0.4 of /health with p99 < 20 ms; /users >= 0.25 of /health; no drop
with the writer beside them; sign-ins >= 0.7 of the hashing limit, /auth/me p99 < 50 ms
and peak memory < 400 MiB during the burst; PostgreSQL within 1.5x of SQLite. Needs wrk
(Debian package).
"""
import json
import os
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from service import PASSWORD, Figures, Services, backends_from_arguments, check_counts, request, wrk  # noqa: E402,E501

DURATION = "5s"
CONNECTIONS = 50
THREADS = 4
BURST_CLIENTS = 50
BURST_SECONDS = 10
READS = (("GET /auth/me", "/api/v1/auth/me", 0.4, 20), ("GET /users", "/api/v1/users", 0.25, None))


def load(port, path, token=None, connections=CONNECTIONS, duration=DURATION):
    return wrk(port, path, token, connections=connections, duration=duration, threads=THREADS)


class Loop(threading.Thread):
    """Runs `step` until stopped, counting the runs that succeed."""

    def __init__(self, step):
        super().__init__(daemon=True)
        self.step, self.done, self.count = step, threading.Event(), 0

    def run(self):
        while not self.done.is_set():
            if self.step():
                self.count += 1

    def stop(self):
        self.done.set()
        self.join()


def writer_step(port, token):
    counter = [0]

    def step():
        counter[0] += 1
        status, body = request(port, "POST", "/api/v1/sites",
                               {"name": f"Bench site {os.getpid()}-{counter[0]}"}, token)
        if status != 201:
            return False
        site = json.loads(body)["id"]
        return request(port, "PATCH", f"/api/v1/sites/{site}",
                       {"geofence_radius_m": 300 + counter[0] % 100}, token)[0] == 200
    return step


def single_core_hash_ms(bin_dir):
    output = subprocess.run(["taskset", "-c", "0", os.path.join(bin_dir, "security_bench")],
                            check=True, capture_output=True, text=True).stdout
    return float(re.search(r"argon2id verify:\s+([\d.]+) ms", output).group(1))


def peak_memory_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def sign_in_burst(service, token):
    """Sign-ins per second of BURST_CLIENTS clients for BURST_SECONDS, GET /auth/me's p99
    meanwhile and the service's peak memory."""
    signed_in = [0]
    lock = threading.Lock()
    deadline = time.monotonic() + BURST_SECONDS

    def burst():
        while time.monotonic() < deadline:
            status, _ = request(service.port, "POST", "/api/v1/auth/login",
                                {"username": "dispatcher", "password": PASSWORD})
            if status == 200:
                with lock:
                    signed_in[0] += 1

    clients = [threading.Thread(target=burst) for _ in range(BURST_CLIENTS)]
    for client in clients:
        client.start()
    me = load(service.port, "/api/v1/auth/me", token, connections=8,
              duration=f"{BURST_SECONDS - 2}s")
    for client in clients:
        client.join()
    return signed_in[0] / BURST_SECONDS, me.p99, peak_memory_mib(service.process.pid)


def main():
    bin_dir, backends = backends_from_arguments(__doc__.splitlines()[0])
    figures = Figures(backends)
    each = lambda measure: {service.backend: measure(service) for service in services}  # noqa: E731
    with Services(bin_dir, backends) as services:
        services.start()
        tokens = {service.backend: service.sign_in() for service in services}
        users = {service.backend: len(service.call("GET", "/users", tokens[service.backend]))
                 for service in services}
        check_counts(services, {("users", None): next(iter(users.values()))})
        health = each(lambda service: service.cpu_per_request_us(
            lambda: load(service.port, "/health")))
        for backend in backends:
            figures.baseline(backend, rate=health[backend][0].rate, cpu=health[backend][1])
        figures.add("GET /health", {b: r[0].rate for b, r in health.items()}, "rate")
        figures.add("  its CPU per request, µs", {b: r[1] for b, r in health.items()}, "cpu")
        for label, path, ratio, p99_target in READS:
            for writer in (False, True):
                writes = {}

                def measure(service):
                    token = tokens[service.backend]
                    loop = Loop(writer_step(service.port, token)) if writer else None
                    if loop:
                        loop.start()
                    result = service.cpu_per_request_us(lambda: load(service.port, path, token))
                    if loop:
                        loop.stop()
                        writes[service.backend] = loop.count
                    return result
                results = each(measure)
                name = label + (" + writer" if writer else "")
                figures.add(name, {b: r.rate for b, (r, _) in results.items()}, "rate",
                            f">= {ratio} of /health", lambda value, share, ratio=ratio: share >= ratio)
                if not writer:
                    figures.add("  its CPU per request, µs", {b: cpu for b, (_, cpu) in
                                                             results.items()}, "cpu")
                figures.add("  its p99, ms", {b: r.p99 for b, (r, _) in results.items()}, "ms",
                            f"< {p99_target} ms" if p99_target else None,
                            (lambda value, share, most=p99_target: value < most) if p99_target else None)
                if writer:
                    figures.add("  sites written meanwhile", writes, "count")

        hash_ms = single_core_hash_ms(bin_dir)
        limit = os.cpu_count() / (hash_ms / 1000)
        bursts = each(lambda service: sign_in_burst(service, tokens[service.backend]))
    figures.add(f"sign-ins/s ({BURST_CLIENTS} clients)", {b: r[0] for b, r in bursts.items()},
                "count", f">= 0.7 of the hashing limit {limit:.1f}/s",
                lambda value, share: value >= 0.7 * limit)
    figures.add("  GET /auth/me p99 meanwhile, ms", {b: r[1] for b, r in bursts.items()}, "ms",
                "< 50 ms", lambda value, share: value < 50)
    figures.add("  peak memory, MiB", {b: r[2] for b, r in bursts.items()}, "count", "< 400 MiB",
                lambda value, share: value < 400)
    figures.print()
    print(f"Hashing limit: {os.cpu_count()} cores, {hash_ms:.0f} ms per Argon2id hash on one core.")


if __name__ == "__main__":
    main()
