#!/usr/bin/env python3
"""Signed-in routes of teskar-api against GET /health of the same service, in one run.

  1. wrk on /health, GET /auth/me and GET /users (requests/s, p99);
  2. the same two reads again while a writer loop creates and changes sites;
  3. a burst of 50 concurrent sign-ins for 10 s: sign-ins per second against the machine's
     hashing limit (cores / one Argon2id hash's single-core time, from security_bench
     pinned to one core), GET /auth/me's p99 meanwhile, and the service's peak memory.

Usage: bench/http/routes.py [BIN_DIR]   (default: build/bench/bin; build with
       cmake -DTESKAR_BUILD_BENCH=ON, targets teskar-api and security_bench)
Targets: /auth/me >= 0.3 of /health with p99 < 20 ms; /users >= 0.2 of /health; no drop
with the writer beside them; sign-ins >= 0.7 of the hashing limit, /auth/me p99 < 50 ms
and peak memory < 400 MiB during the burst. Needs wrk (Debian package).
"""
import http.client
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

PASSWORD = "bench-night-shift-password"
DURATION = "5s"
CONNECTIONS = "50"
THREADS = "4"
BURST_CLIENTS = 50
BURST_SECONDS = 10


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def request(port, method, path, body=None, token=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    connection.request(method, path, body=json.dumps(body) if body is not None else None,
                       headers=headers)
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, data


def wait_for_health(port, process):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if process.poll() is not None:
            sys.exit(f"teskar-api exited with {process.returncode}")
        try:
            if request(port, "GET", "/health")[0] == 200:
                return
        except OSError:
            pass
        time.sleep(0.05)
    sys.exit("teskar-api did not answer /health")


def sign_in(port, username="admin"):
    status, body = request(port, "POST", "/api/v1/auth/login",
                           {"username": username, "password": PASSWORD})
    if status != 200:
        sys.exit(f"sign-in failed: {status} {body!r}")
    return json.loads(body)["access_token"]


def wrk(port, path, token=None, connections=CONNECTIONS, duration=DURATION):
    command = ["wrk", "--latency", "-t", THREADS, "-c", connections, "-d", duration]
    if token:
        command += ["-H", f"Authorization: Bearer {token}"]
    output = subprocess.run(command + [f"http://127.0.0.1:{port}{path}"], check=True,
                            capture_output=True, text=True).stdout
    if "Non-2xx" in output:
        sys.exit(f"wrk saw answers other than 200 on {path}:\n{output}")
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", output).group(1))
    p99 = re.search(r"99%\s+([\d.]+)(us|ms|s)", output)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
    return rate, float(p99.group(1)) * scale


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


def report(label, rate, p99, health_rate, target_ratio, p99_target):
    ratio = rate / health_rate
    ok = ratio >= target_ratio and (p99_target is None or p99 < p99_target)
    print(f"{label:34s} {rate:9.0f} req/s  ratio {ratio:.2f} (>= {target_ratio})  "
          f"p99 {p99:7.2f} ms{'' if p99_target is None else f' (< {p99_target})'}  "
          f"{'ok' if ok else 'BELOW TARGET'}")


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bin"
    port = free_port()
    with tempfile.TemporaryDirectory() as data_dir:
        env = {"PATH": os.environ.get("PATH", "/usr/bin"), "HOME": os.environ.get("HOME", "/tmp"),
               "TESKAR_DESKTOP_DATA_DIR": data_dir, "TESKAR_DESKTOP_API_PORT": str(port),
               "TESKAR_SEED_PASSWORD": PASSWORD}
        service = subprocess.Popen([os.path.join(bin_dir, "teskar-api")], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for_health(port, service)
            token = sign_in(port)
            health, _ = wrk(port, "/health")
            print(f"{'GET /health':34s} {health:9.0f} req/s")
            for label, path, ratio, p99_target in [("GET /api/v1/auth/me", "/api/v1/auth/me", 0.3, 20),
                                                   ("GET /api/v1/users", "/api/v1/users", 0.2, None)]:
                rate, p99 = wrk(port, path, token)
                report(label, rate, p99, health, ratio, p99_target)
                writer = Loop(writer_step(port, token))
                writer.start()
                rate, p99 = wrk(port, path, token)
                writer.stop()
                report(f"{label} + writer ({writer.count} writes)", rate, p99, health, ratio,
                       p99_target)

            hash_ms = single_core_hash_ms(bin_dir)
            limit = os.cpu_count() / (hash_ms / 1000)
            signed_in = [0]
            lock = threading.Lock()
            deadline = time.monotonic() + BURST_SECONDS

            def burst():
                while time.monotonic() < deadline:
                    status, _ = request(port, "POST", "/api/v1/auth/login",
                                        {"username": "dispatcher", "password": PASSWORD})
                    if status == 200:
                        with lock:
                            signed_in[0] += 1

            clients = [threading.Thread(target=burst) for _ in range(BURST_CLIENTS)]
            for client in clients:
                client.start()
            _, me_p99 = wrk(port, "/api/v1/auth/me", token, connections="8",
                            duration=f"{BURST_SECONDS - 2}s")
            for client in clients:
                client.join()
            rate = signed_in[0] / BURST_SECONDS
            memory = peak_memory_mib(service.pid)
            ok = rate >= 0.7 * limit and me_p99 < 50 and memory < 400
            print(f"sign-in burst ({BURST_CLIENTS} clients): {rate:6.1f} sign-ins/s, hashing limit "
                  f"{limit:.1f}/s ({os.cpu_count()} cores, {hash_ms:.0f} ms per hash on one core), "
                  f"ratio {rate / limit:.2f} (>= 0.7); /auth/me p99 {me_p99:.1f} ms (< 50); "
                  f"peak memory {memory:.0f} MiB (< 400)  {'ok' if ok else 'BELOW TARGET'}")
        finally:
            service.terminate()
            service.wait()


if __name__ == "__main__":
    main()
