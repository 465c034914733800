"""Start-up time of the desktop program under Xvfb: from starting the program to its window
mapped, the service answering /health, the page's first paint and the sign-in form drawn in the
window. Prints the median of the runs, and, as the baseline measured in the same run,
teskar-api's own time to answer /health when started alone.

Usage: python3 desktop_start.py --desktop PROGRAM --api TESKAR_API [--runs 10]
Needs 127.0.0.1:8765 free, Xvfb and python3-xlib. Run on demand, never in CI.
"""

import argparse
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "apps", "desktop", "tests", "smoke"))
from screens import sign_in_button  # noqa: E402
from xdisplay import VirtualDisplay  # noqa: E402

TITLE = "Y.M.I.R. FOLM"
TARGET_SECONDS = 1.0
POLL = 0.005


def healthy():
    try:
        with urllib.request.urlopen("http://127.0.0.1:8765/health", timeout=0.5) as answer:
            return json.loads(answer.read()).get("status") == "ok"
    except (OSError, ValueError):
        return False


def port_free():
    with socket.socket() as probe:
        probe.settimeout(0.25)
        return probe.connect_ex(("127.0.0.1", 8765)) != 0


def wait_for(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(POLL)
    raise RuntimeError("timed out")


def page_drawn(display, window):
    """More than one colour in the middle band of the window: the page has drawn."""
    x, y, width, height = display.geometry(window)
    band = display.connection.screen().root.get_image(
        x + width // 4, y + height // 3, width // 2, height // 3, 2, 0xFFFFFFFF).data
    return len({band[i:i + 3] for i in range(0, len(band), 4 * 13)}) > 1


def time_service_alone(api, environment):
    started = time.monotonic()
    service = subprocess.Popen([api], env=dict(environment, TESKAR_DESKTOP_API_PORT="8765"),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(healthy, 20)
        return time.monotonic() - started
    finally:
        service.kill()
        service.wait()
        wait_for(port_free, 10)


def time_desktop(desktop, environment, display):
    """Seconds from the start to: the window mapped, /health, the first paint, the form."""
    started = time.monotonic()
    program = subprocess.Popen([desktop], env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    marks = {}
    window = None

    def mark(name, reached):
        if name not in marks and reached():
            marks[name] = time.monotonic() - started

    try:
        deadline = started + 30
        while len(marks) < 4 and time.monotonic() < deadline:
            mark("health", healthy)
            if window is None:
                window = display.find_window(TITLE)
            if window is not None:
                mark("mapped", lambda: True)
                mark("page", lambda: page_drawn(display, window))
                mark("form", lambda: sign_in_button(display, window) is not None)
            time.sleep(POLL)
        if len(marks) < 4:
            raise RuntimeError(f"the desktop program reached only {sorted(marks)} within 30 s")
        display.close_window(window)
        program.wait(timeout=10)
        wait_for(port_free, 10)
        return marks
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def describe(name, values):
    return (f"{name:<22} median {statistics.median(values) * 1000:7.1f} ms   "
            f"min {min(values) * 1000:7.1f} ms   max {max(values) * 1000:7.1f} ms")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--desktop", required=True)
    parser.add_argument("--api", required=True)
    parser.add_argument("--runs", type=int, default=10)
    options = parser.parse_args()
    if not port_free():
        sys.exit("127.0.0.1:8765 is taken")

    root = tempfile.mkdtemp(prefix="teskar-desktop-bench-")
    display = VirtualDisplay()
    try:
        bin_dir = os.path.join(root, "bin")
        os.makedirs(bin_dir)
        desktop = shutil.copy2(options.desktop, os.path.join(bin_dir, "teskar-operations-desktop"))
        api = shutil.copy2(options.api, os.path.join(bin_dir, "teskar-api"))
        home = os.path.join(root, "home")
        environment = dict(os.environ, DISPLAY=display.name, GDK_BACKEND="x11", NO_AT_BRIDGE="1",
                           HOME=home, XDG_DATA_HOME=os.path.join(home, ".local/share"),
                           XDG_CACHE_HOME=os.path.join(home, ".cache"),
                           TESKAR_DESKTOP_DATA_DIR=os.path.join(root, "data"))

        # The first start creates the database and sample accounts; measure a used workstation.
        time_desktop(desktop, environment, display)
        service_alone, ready = [], []
        figures = {"mapped": [], "health": [], "page": [], "form": []}
        for _ in range(options.runs):
            service_alone.append(time_service_alone(api, environment))
            marks = time_desktop(desktop, environment, display)
            for name, values in figures.items():
                values.append(marks[name])
            ready.append(max(marks["health"], marks["page"]))

        print(f"desktop start-up, {options.runs} runs under Xvfb")
        print(describe("service alone /health", service_alone))
        print(describe("desktop window mapped", figures["mapped"]))
        print(describe("desktop to /health", figures["health"]))
        print(describe("desktop to page drawn", figures["page"]))
        print(describe("desktop ready (both)", ready))
        print(describe("sign-in form drawn", figures["form"]))
        median_ready = statistics.median(ready)
        print(f"ready / service alone  {median_ready / statistics.median(service_alone):.2f}")
        verdict = "meets" if median_ready < TARGET_SECONDS else "misses"
        print(f"median ready {median_ready * 1000:.1f} ms {verdict} the target of "
              f"{TARGET_SECONDS * 1000:.0f} ms")
    finally:
        display.close()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
