#!/usr/bin/env python3
"""Time from spawning teskar-api to its first 200 from /health, on a warm data directory.

Usage: bench/startup/run.py [path/to/teskar-api]   (default: build/release/bin/teskar-api)
Target: median under 100 ms. The baseline is spawning /bin/true and waiting for it,
measured in the same run, so figures compare across noisy machines.
"""
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 20


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def health_ok(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2) as s:
            s.sendall(b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            return s.recv(64).startswith(b"HTTP/1.1 200")
    except OSError:
        return False


def time_start(binary, data_dir):
    port = free_port()
    env = {"PATH": os.environ.get("PATH", "/usr/bin"), "HOME": os.environ.get("HOME", "/tmp"),
           "TESKAR_DESKTOP_DATA_DIR": data_dir, "TESKAR_DESKTOP_API_PORT": str(port)}
    started = time.perf_counter()
    process = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while not health_ok(port):
            if process.poll() is not None:
                sys.exit(f"teskar-api exited with {process.returncode}")
            time.sleep(0.001)
        return time.perf_counter() - started
    finally:
        process.terminate()
        process.wait()


def time_baseline():
    started = time.perf_counter()
    subprocess.run(["/bin/true"], check=True)
    return time.perf_counter() - started


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build/release/bin/teskar-api")
    with tempfile.TemporaryDirectory() as data_dir:
        time_start(binary, data_dir)  # first run creates the data directory
        starts = [time_start(binary, data_dir) for _ in range(RUNS)]
    baseline = statistics.median(time_baseline() for _ in range(RUNS))
    median = statistics.median(starts)
    print(f"startup to first /health 200 over {RUNS} runs (warm data directory)")
    print(f"  median  {median * 1000:8.1f} ms  ({median / baseline:6.1f} x spawning /bin/true)")
    print(f"  maximum {max(starts) * 1000:8.1f} ms  ({max(starts) / baseline:6.1f} x)")
    print(f"  target: median under 100 ms -> {'met' if median < 0.1 else 'NOT met'}")


if __name__ == "__main__":
    main()
