#!/usr/bin/env python3
"""Instructions the service executes per answer of GET /health, GET /auth/me and PUT
/gps/me (a signed-in request with a JSON body), for two builds of teskar-api (on SQLite),
under callgrind: one keep-alive connection, requests one after another, the first WARM
uncounted. Instruction counts do not move with the machine's load as rates do.

Usage: bench/http/instructions.py BEFORE_BIN_DIR AFTER_BIN_DIR   (needs valgrind)
"""
import glob
import http.client
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from service import Service  # noqa: E402

WARM = 300
COUNTED = 2000
FIX = json.dumps({"latitude": 40.7, "longitude": -74.0, "accuracy_meters": 5.0})
REQUESTS = (("GET", "/health", None), ("GET", "/api/v1/auth/me", None),
            ("PUT", "/api/v1/gps/me", FIX))


def ask(connection, request, token, times):
    method, path, body = request
    headers = {"Authorization": f"Bearer {token}"}
    if body:
        headers["Content-Type"] = "application/json"
    for _ in range(times):
        connection.request(method, path, body=body, headers=headers)
        response = connection.getresponse()
        response.read()
        if response.status != 200:
            sys.exit(f"{method} {path}: {response.status}")


def instructions(service, folder, request, token):
    """Instructions per answer of `request`, counted from a zeroed point to a dump."""
    pid = str(service.process.pid)
    connection = http.client.HTTPConnection("127.0.0.1", service.port, timeout=600)
    ask(connection, request, token, WARM)
    subprocess.run(["callgrind_control", "-z", pid], check=True, capture_output=True)
    ask(connection, request, token, COUNTED)
    before = set(glob.glob(os.path.join(folder, "callgrind.out.*")))
    subprocess.run(["callgrind_control", "-d", pid], check=True, capture_output=True)
    connection.close()
    total = 0
    for dump in set(glob.glob(os.path.join(folder, "callgrind.out.*"))) - before:
        with open(dump) as lines:
            for line in lines:
                if line.startswith("summary:") or line.startswith("totals:"):
                    total += int(line.split()[1])
                    break
    return total / COUNTED


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    builds = {"before": sys.argv[1], "after": sys.argv[2]}
    figures = {}
    for name, bin_dir in builds.items():
        with tempfile.TemporaryDirectory(prefix="teskar-callgrind.") as folder:
            wrapper = ["valgrind", "--tool=callgrind", "--separate-threads=no",
                       f"--callgrind-out-file={folder}/callgrind.out.%p"]
            with Service(bin_dir, wrapper=wrapper) as service:
                token = service.sign_in()
                for request in REQUESTS:
                    figures[request, name] = instructions(service, folder, request, token)
    print(f"| instructions per answer ({COUNTED} on one connection) | before | after | after/before |")
    print("|---|---|---|---|")
    for request in REQUESTS:
        before, after = figures[request, "before"], figures[request, "after"]
        print(f"| {request[0]} {request[1]} | {before:,.0f} | {after:,.0f} | {after / before:.3f} |")


if __name__ == "__main__":
    main()
