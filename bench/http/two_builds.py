#!/usr/bin/env python3
"""GET /health and GET /auth/me of two builds of teskar-api side by side (on SQLite),
and on each /health with 16 requests pipelined per connection beside one at a time.

Usage: bench/http/two_builds.py BEFORE_BIN_DIR AFTER_BIN_DIR
Both services run at once; each rate is the best of five rounds that alternate between
them, so drift hits both alike, and beside it the median of the service's CPU time per
answer (steadier than rates on a busy machine). wrk: 32 connections, 2 threads, 5 s.
A build that drops pipelined requests ends or stalls wrk's connections: its pipelined
rate is what got answered, with the socket errors (read, write, timeout) wrk counted.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from service import Service  # noqa: E402

ROUNDS = 5
CONNECTIONS = 32
PIPELINED = 16
SECONDS = 5

PIPELINE_SCRIPT = f"""
init = function(args)
  local requests = {{}}
  for i = 1, {PIPELINED} do requests[i] = wrk.format("GET", "/health") end
  pipeline = table.concat(requests)
end
request = function() return pipeline end
"""


def wrk(port, path, token=None, script=None):
    """(answers per second, connection errors and timeouts, non-2xx answers) of a wrk
    run on `path`."""
    command = ["wrk", "-t", "2", "-c", str(CONNECTIONS), "-d", f"{SECONDS}s",
               "--timeout", "2s"]
    if token:
        command += ["-H", f"Authorization: Bearer {token}"]
    if script:
        command += ["-s", script]
    output = subprocess.run(command + [f"http://127.0.0.1:{port}{path}"], check=True,
                            capture_output=True, text=True).stdout
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", output).group(1))
    errors = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)",
                       output)
    refused = re.search(r"Non-2xx or 3xx responses: (\d+)", output)
    return (rate, sum(map(int, errors.groups())) if errors else 0,
            int(refused.group(1)) if refused else 0)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    builds = {"before": sys.argv[1], "after": sys.argv[2]}
    with tempfile.NamedTemporaryFile("w", suffix=".lua") as script:
        script.write(PIPELINE_SCRIPT)
        script.flush()
        services = {name: Service(bin_dir) for name, bin_dir in builds.items()}
        for service in services.values():
            service.__enter__()
        try:
            tokens = {name: service.sign_in() for name, service in services.items()}
            kinds = {
                "GET /health": lambda name: wrk(services[name].port, "/health"),
                "GET /auth/me": lambda name: wrk(services[name].port, "/api/v1/auth/me",
                                                 tokens[name]),
                f"GET /health, {PIPELINED} pipelined": lambda name: wrk(
                    services[name].port, "/health", script=script.name),
            }
            best = {(kind, name): (0.0, 0, 0) for kind in kinds for name in builds}
            cpu = {(kind, name): [] for kind in kinds for name in builds}
            for _ in range(ROUNDS):
                for kind, run in kinds.items():
                    for name in builds:
                        before = services[name].cpu_seconds()
                        result = run(name)
                        answers = result[0] * SECONDS
                        cpu[kind, name].append((services[name].cpu_seconds() - before) * 1e6 /
                                               answers if answers else 0)
                        best[kind, name] = max(best[kind, name], result)
        finally:
            for service in services.values():
                service.__exit__()
    print(f"| answers/s, best of {ROUNDS} (CPU µs per answer, median) | before | after "
          "| after/before |")
    print("|---|---|---|---|")
    for kind in kinds:
        cells = []
        for name in builds:
            rate, errors, refused = best[kind, name]
            notes = [f"{statistics.median(cpu[kind, name]):.1f} µs"]
            notes += [f"{errors} socket errors"] * bool(errors) + [f"{refused} non-2xx"] * bool(refused)
            cells.append(f"{rate:,.0f} ({', '.join(notes)})")
        ratio = best[kind, "after"][0] / best[kind, "before"][0] if best[kind, "before"][0] else 0
        print(f"| {kind} | {cells[0]} | {cells[1]} | {ratio:.2f} |")


if __name__ == "__main__":
    main()
