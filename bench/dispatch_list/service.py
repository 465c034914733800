"""teskar-api on a fresh seeded data directory, for the dispatch benchmarks."""
import http.client
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

PASSWORD = "bench-night-shift-password"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def request(port, method, path, body=None, token=None):
    """(status, bytes) of one request on a connection of its own."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    connection.request(method, path, body=json.dumps(body) if body is not None else None,
                       headers=headers)
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, data


def wrk(port, path, token=None, connections=16, duration="5s", threads=2):
    """(requests per second, p99 in ms) of wrk on `path`; stops on any non-200 answer."""
    command = ["wrk", "--latency", "-t", str(threads), "-c", str(connections), "-d", duration]
    if token:
        command += ["-H", f"Authorization: Bearer {token}"]
    output = subprocess.run(command + [f"http://127.0.0.1:{port}{path}"], check=True,
                            capture_output=True, text=True).stdout
    if "Non-2xx" in output:
        sys.exit(f"wrk saw answers other than 200 on {path}:\n{output}")
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", output).group(1))
    value, unit = re.search(r"99%\s+([\d.]+)(us|ms|s)", output).groups()
    return rate, float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]


class Service:
    """The service on a free port, stopped on leaving the `with` block."""

    def __init__(self, bin_dir, environment=None):
        self.bin_dir = bin_dir
        self.environment = environment or {}
        self.port = free_port()
        self._folder = tempfile.TemporaryDirectory()
        self.database = os.path.join(self._folder.name, "teskar_platform.db")

    def __enter__(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin"), "HOME": os.environ.get("HOME", "/tmp"),
               "TESKAR_DESKTOP_DATA_DIR": self._folder.name,
               "TESKAR_DESKTOP_API_PORT": str(self.port), "TESKAR_SEED_PASSWORD": PASSWORD,
               "TESKAR_SIMULATE_PUSH": "1", **self.environment}
        self.process = subprocess.Popen([os.path.join(self.bin_dir, "teskar-api")], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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

    def __exit__(self, *unused):
        self.process.terminate()
        self.process.wait()
        self._folder.cleanup()

    def sign_in(self, username="admin"):
        status, body = request(self.port, "POST", "/api/v1/auth/login",
                               {"username": username, "password": PASSWORD})
        if status != 200:
            sys.exit(f"sign-in of {username} failed: {status} {body!r}")
        return json.loads(body)["access_token"]

    def call(self, method, path, token, body=None, expected=200):
        status, data = request(self.port, method, "/api/v1" + path, body, token)
        if status != expected:
            sys.exit(f"{method} {path}: {status} {data!r}")
        return json.loads(data) if data and data[:1] in (b"{", b"[") else data
