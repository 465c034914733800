#!/usr/bin/env python3
"""Dispatch orders created and moved through four statuses (Acknowledged, En Route, On
Scene, Completed) per second by one client, e-mail delivery off, with 100 WebSocket
clients listening to every event, against bench/db's commit rate of a one-row insert on
SQLite from one thread, measured in the same run.

Usage: bench/dispatch_write/run.py [BIN_DIR]   (default: build/test/bin; targets
       teskar-api and db_bench, the latter with cmake -DTESKAR_BUILD_BENCH=ON)
Target: at least 100 orders per second (the commit rate is shown for scale: an order's
creation waits for one fully synced commit, its changes only for the log; see README.md).
Also printed: the service's CPU time per order, all its threads, which a machine shared
with other work disturbs far less than the rate.
"""
import base64
import os
import re
import selectors
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from service import Service, cpu_seconds  # noqa: E402

SOCKETS = 100
SECONDS = 10
TARGET = 100.0
STATUSES = ["Acknowledged", "En Route", "On Scene", "Completed"]


class Listeners:
    """SOCKETS upgraded WebSocket connections, read and discarded on one thread."""

    def __init__(self, port, token):
        self.selector = selectors.DefaultSelector()
        self.received = 0
        self.sockets = []
        for _ in range(SOCKETS):
            s = socket.create_connection(("127.0.0.1", port))
            key = base64.b64encode(os.urandom(16)).decode()
            s.sendall((f"GET /api/v1/ws/operations?token={token} HTTP/1.1\r\n"
                       "Host: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
            answer = b""
            while b"\r\n\r\n" not in answer:
                answer += s.recv(4096)
            if not answer.startswith(b"HTTP/1.1 101"):
                sys.exit(f"WebSocket refused: {answer[:80]!r}")
            s.setblocking(False)
            self.selector.register(s, selectors.EVENT_READ)
            self.sockets.append(s)
        self.stopped = False
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while not self.stopped:
            for key, _ in self.selector.select(timeout=0.1):
                try:
                    self.received += len(key.fileobj.recv(65536))
                except BlockingIOError:
                    pass

    def close(self):
        self.stopped = True
        self.thread.join()
        for s in self.sockets:
            s.close()


def commit_rate(bin_dir):
    env = {k: v for k, v in os.environ.items() if k != "TESKAR_TEST_POSTGRES_URL"}
    output = subprocess.run([os.path.join(bin_dir, "db_bench"), "", "3"], env=env, check=True,
                            capture_output=True, text=True).stdout
    return float(re.search(r"^sqlite \(WAL\)\s+([\d.]+)", output, re.M).group(1))


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/test/bin"
    commits = commit_rate(bin_dir)
    with Service(bin_dir) as service:
        token = service.sign_in("dispatcher")
        listeners = Listeners(service.port, token)
        orders = 0
        cpu_before = cpu_seconds(service.process.pid)
        deadline = time.monotonic() + SECONDS
        start = time.monotonic()
        while time.monotonic() < deadline:
            order = service.call("POST", "/dispatch", token,
                                 {"site": "North Gate", "title": f"Round {orders}",
                                  "assigned_to": "staff", "assignment_override_reason": "bench"},
                                 201)
            for status in STATUSES:
                service.call("PATCH", f"/dispatch/{order['dispatch_id']}", token,
                             {"status": status})
            orders += 1
        elapsed = time.monotonic() - start
        cpu = cpu_seconds(service.process.pid) - cpu_before
        time.sleep(0.5)
        listeners.close()
        received = listeners.received
    rate = orders / elapsed
    per_order = commits / rate
    print(f"sqlite commits/s (db_bench, 1 thread)   {commits:9.0f}")
    print(f"orders/s, 5 requests each, {SOCKETS} sockets  {rate:9.1f}  ({5 * rate:.0f} requests/s,"
          f" {received / 1e6:.1f} MB of events received)")
    print(f"cost of one order in commits            {per_order:9.1f}")
    print(f"service CPU per order                   {cpu / orders * 1000:9.2f} ms")
    print(f"  target >= {TARGET:.0f} orders/s: {'ok' if rate >= TARGET else 'BELOW TARGET'}")


if __name__ == "__main__":
    main()
