#!/usr/bin/env python3
"""Requests per second on GET /health of teskar-api against a bare RESTinio server that
answers the same bytes, both measured with wrk in the same run.

Usage: bench/http/run.py [BIN_DIR]   (default: build/bench/bin; build it with
       cmake -DTESKAR_BUILD_BENCH=ON, targets teskar-api and http_bare_server)
Target: teskar-api at least 0.8 of the bare server. Needs wrk (Debian package).
"""
import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from service import free_port, wrk  # noqa: E402

ROUNDS = 3
DURATION = "5s"
CONNECTIONS = 32
THREADS = 2


def wait_for_health(port, process):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if process.poll() is not None:
            sys.exit(f"{process.args[0]} exited with {process.returncode}")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2) as s:
                s.sendall(b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
                if s.recv(64).startswith(b"HTTP/1.1 200"):
                    return
        except OSError:
            pass
        time.sleep(0.02)
    sys.exit(f"{process.args[0]} did not answer /health")


def requests_per_second(port):
    return wrk(port, "/health", connections=CONNECTIONS, duration=DURATION, threads=THREADS).rate


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bin"
    service_port, bare_port = free_port(), free_port()
    with tempfile.TemporaryDirectory() as data_dir:
        env = {"PATH": os.environ.get("PATH", "/usr/bin"), "HOME": os.environ.get("HOME", "/tmp"),
               "TESKAR_DESKTOP_DATA_DIR": data_dir, "TESKAR_DESKTOP_API_PORT": str(service_port)}
        service = subprocess.Popen([os.path.join(bin_dir, "teskar-api")], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        bare = subprocess.Popen([os.path.join(bin_dir, "http_bare_server"), str(bare_port)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for_health(service_port, service)
            wait_for_health(bare_port, bare)
            service_rps, bare_rps = [], []
            for _ in range(ROUNDS):  # interleaved, so drift hits both alike
                bare_rps.append(requests_per_second(bare_port))
                service_rps.append(requests_per_second(service_port))
        finally:
            for process in (service, bare):
                process.terminate()
                process.wait()
    best_service, best_bare = max(service_rps), max(bare_rps)
    print(f"bare RESTinio : {best_bare:10.0f} requests/s (best of {ROUNDS})")
    print(f"teskar-api    : {best_service:10.0f} requests/s (best of {ROUNDS})")
    ratio = best_service / best_bare
    print(f"ratio         : {ratio:.2f} (target >= 0.80) {'ok' if ratio >= 0.8 else 'BELOW TARGET'}")


if __name__ == "__main__":
    main()
