"""Smoke tests of the real desktop program under Xvfb.

Usage: desktop_smoke.py SCENARIO --desktop PROGRAM --api TESKAR_API --artifacts DIR

Each scenario installs the desktop program and teskar-api side by side in a temporary folder,
runs it with a temporary home and data directory on a display of its own, and checks what a
person and the page would see. Scenarios need 127.0.0.1:8765 for themselves.
"""

import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

from Xlib import X, error as xerror

from contrast import text_contrast
from screens import framed, green, light, sign_in_button
from xdisplay import ScreenRecorder, VirtualDisplay

TITLE = "Y.M.I.R. FOLM"
PORT = 8765
PORT_MESSAGE = ("Port 8765 is already in use by an unmanaged process. Close the other TESKAR "
                "instance or stop the process using that port, then reopen TESKAR Operations.")
STALE_WARNING = ("Port 8765 is occupied before the managed API starts; removing a stale "
                 "teskar-api.exe process.")
# The line the desktop program writes before it ends a service that the stop request did not end.
UNANSWERED_STOP = "did not end within 10 s of the stop request; ending its process tree."
STOP_REQUEST_DEADLINE = 10
CONTEXT_KEYS = ["version", "connection_mode", "api_url", "ws_url", "site_server_url",
                "data_directory", "config_path", "api_running", "configuration_locked"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, timeout, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


def port_taken():
    with socket.socket() as probe:
        probe.settimeout(0.25)
        return probe.connect_ex(("127.0.0.1", PORT)) == 0


def health():
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{PORT}/health", timeout=1) as answer:
            return json.loads(answer.read())
    except OSError:
        return None


def process_alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def processes_running(program):
    """Process ids whose executable is `program`, with their parent ids."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/exe") != program:
                continue
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            if fields[0] != "Z":
                found[int(entry)] = int(fields[1])
        except OSError:
            continue
    return found


def environment_of(pid):
    with open(f"/proc/{pid}/environ", "rb") as raw:
        pairs = [item.split(b"=", 1) for item in raw.read().split(b"\0") if b"=" in item]
    return {name.decode(): value.decode() for name, value in pairs}


def arguments_of(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as raw:
        return [item.decode() for item in raw.read().split(b"\0") if item]


class Installation:
    """The two programs side by side in a temporary folder, with a home of their own."""

    def __init__(self, desktop, api, display):
        self.root = tempfile.mkdtemp(prefix="teskar-desktop-smoke-")
        self.bin = os.path.join(self.root, "bin")
        os.makedirs(self.bin)
        self.desktop = os.path.join(self.bin, "teskar-operations-desktop")
        self.api = os.path.join(self.bin, "teskar-api")
        shutil.copy2(desktop, self.desktop)
        shutil.copy2(api, self.api)
        self.home = os.path.join(self.root, "home")
        self.password = "smoke" + os.urandom(6).hex()  # the sample accounts' password
        self.data = os.path.join(self.root, "data")
        self.downloads = os.path.join(self.home, "Downloads")
        os.makedirs(self.home)
        self.environment = dict(
            os.environ, DISPLAY=display.name, GDK_BACKEND="x11", NO_AT_BRIDGE="1",
            HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
            XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
            XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
            TESKAR_DESKTOP_DATA_DIR=self.data, TESKAR_SEED_PASSWORD=self.password)
        self.environment.pop("TESKAR_DESKTOP_API_PORT", None)
        self.runs = []

    def start(self):
        log = open(os.path.join(self.root, f"desktop-stderr-{len(self.runs)}.log"), "w+")
        process = subprocess.Popen([self.desktop], env=self.environment, stdout=subprocess.DEVNULL,
                                   stderr=log, cwd=self.root)
        self.runs.append((process, log))
        return process

    def forget_sign_in(self):
        """Removes the web view's stored data (its local storage keeps the sign-in token)."""
        shutil.rmtree(self.environment["XDG_DATA_HOME"], ignore_errors=True)

    def stderr(self, run=0):
        log = self.runs[run][1]
        log.flush()
        with open(log.name) as text:
            return text.read()

    def our_services(self):
        return processes_running(self.api)

    def startup_log(self):
        path = os.path.join(self.data, "logs", "desktop-startup-error.log")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as log:
            return log.read()

    def close(self):
        for process, log in self.runs:
            if process.poll() is None:
                process.kill()
                process.wait()
            log.close()
        for pid in self.our_services():
            os.kill(pid, 9)
        shutil.rmtree(self.root, ignore_errors=True)


def open_window(display, install, run=0):
    window = display.wait_for_window(TITLE, 20)
    check(window is not None, f"no window titled {TITLE!r} appeared; stderr:\n{install.stderr(run)}")
    return window


def check_dark_at_first_sight(display, window):
    """The window's first picture, the page drawn or not, is dark: the window shows the pages'
    background until they paint, never a light toolkit grey."""
    _, _, width, height = display.geometry(window)
    for px, py in [(width // 2, height // 2), (20, height - 20), (width - 20, 20)]:
        pixel = display.pixel(window, px, py)
        check(not light(pixel), f"the new window shows {pixel} at {px},{py} before the page")


def close_and_expect_clean_exit(display, install, window, process, run=0):
    started = time.monotonic()
    display.close_window(window)
    try:
        code = process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        raise Failure(f"the desktop program (run {run}) did not exit within 5 s of the close "
                      "request")
    check(code == 0, f"the desktop program exited with {code}; stderr:\n{install.stderr(run)}")
    check(wait_until(lambda: not install.our_services(), 5 - (time.monotonic() - started)),
          "teskar-api still runs after the window closed")
    check(wait_until(lambda: not port_taken(), 5 - (time.monotonic() - started)),
          "port 8765 is still taken 5 s after the close request")


def painted(display, window):
    """True once the window shows more than one colour (the page has drawn)."""
    x, y, width, height = display.geometry(window)
    image = display.connection.screen().root.get_image(x, y, width, height, 2, 0xFFFFFFFF)
    data = image.data
    samples = {data[i:i + 3] for i in range(0, len(data), 4 * 97)}
    return len(samples) > 1


def scenario_lifecycle(display, install, artifacts):
    process = install.start()
    answer = wait_until(health, 15, 0.1)
    check(answer is not None and answer.get("status") == "ok", f"/health answered {answer!r}")

    services = install.our_services()
    check(len(services) == 1, f"expected one teskar-api, found {services}")
    (service, parent), = services.items()
    check(parent == process.pid, "teskar-api is not a child of the desktop program")
    environment = environment_of(service)
    check(environment.get("TESKAR_DESKTOP_DATA_DIR") == install.data,
          f"TESKAR_DESKTOP_DATA_DIR is {environment.get('TESKAR_DESKTOP_DATA_DIR')!r}")
    check(environment.get("TESKAR_DESKTOP_API_PORT") == "8765", "TESKAR_DESKTOP_API_PORT is not 8765")
    check(arguments_of(service) == [install.api], f"arguments {arguments_of(service)}")
    check(os.path.isdir(install.data), "the data directory was not created")

    window = open_window(display, install)
    check_dark_at_first_sight(display, window)
    x, y, width, height = display.geometry(window)
    check((width, height) == (1480, 940), f"window size {width}x{height}")
    check((x, y) == (60, 30), f"window not centred: at {x},{y}")
    check(wait_until(lambda: painted(display, window), 15, 0.2), "the page never drew")
    time.sleep(1.5)  # let the start-up gate settle before the picture
    display.screenshot(window, os.path.join(artifacts, "desktop-window.png"))

    close_and_expect_clean_exit(display, install, window, process)
    check(install.startup_log() is None, f"start-up log written: {install.startup_log()!r}")
    # The process tree is ended only after that line: the service ended on its own.
    check(UNANSWERED_STOP not in install.stderr(),
          f"the service did not end on the stop request; stderr:\n{install.stderr()}")


def sign_in(display, window, password):
    """Signs in as admin, the form's preset user name: a click into the password field (the
    one right above the button, 14 px apart and 44 px high), the password once the field shows
    its green focus border, and Enter."""
    button = wait_until(lambda: sign_in_button(display, window), 30, 0.2)
    check(button is not None, "the sign-in form never drew")
    left, top = button
    _, _, width, _ = display.geometry(window)
    field = top - 14 - 22
    display.click(window, width // 2, field)
    check(wait_until(lambda: any(green(display.pixel(window, x, field))
                                 for x in range(left - 12, left + 12)), 10),
          "the password field did not take the focus")
    display.type_text(password)
    display.press("Return")
    check(wait_until(lambda: framed(display, window), 30, 0.2),
          "the frame did not show after signing in")


def thread_names(pid):
    names = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as comm:
                names.append(comm.read().strip())
        except OSError:
            continue
    return names


def check_no_software_gl(process):
    """Without a GPU the program paints without WebKit's DMA-BUF renderer, whose fallback runs
    software GL (llvmpipe threads) in the program itself."""
    devices = os.listdir("/dev/dri") if os.path.isdir("/dev/dri") else []
    if any(name.startswith("renderD") for name in devices):
        return  # with a GPU WebKit keeps its default renderer
    gl = [name for name in thread_names(process.pid) if name.startswith("llvmpipe")]
    check(not gl, f"the signed-in program runs software GL threads {gl}")


def scenario_signed_in_close(display, install, artifacts, rounds):
    """Each round starts the program, signs in, and closes the window while the signed-in
    dashboard is still loading; every round must end within 5 s with the port free."""
    pictures = ScreenRecorder(display.name)
    try:
        for round_number in range(rounds):
            install.forget_sign_in()
            process = install.start()
            window = open_window(display, install, round_number)
            check_dark_at_first_sight(display, window)
            sign_in(display, window, install.password)
            if round_number == 0:
                display.screenshot(window, os.path.join(artifacts, "desktop-signed-in.png"))
                check_no_software_gl(process)
            close_and_expect_clean_exit(display, install, window, process, round_number)
    finally:
        pictures.stop()
    check(pictures.taken > 0, "no screenshot was taken while the rounds ran")


def scenario_signed_in_restart(display, install, artifacts):
    """Signed in, closed and started again, the window opens on the dashboard: the token its web
    view kept leads past the sign-in page, and the start page index.html is the dashboard's
    document (the probe's F9 reports the path and the page's heading)."""
    process = install.start()
    window = open_window(display, install)
    sign_in(display, window, install.password)
    close_and_expect_clean_exit(display, install, window, process)

    process = install.start()
    window = open_window(display, install, 1)
    check(wait_until(lambda: framed(display, window), 30, 0.2),
          f"the signed-in frame did not show after the restart; stderr:\n{install.stderr(1)}")
    display.press("F9")
    where = wait_for_json(os.path.join(install.downloads, "where.json"), 30)
    display.screenshot(window, os.path.join(artifacts, "desktop-signed-in-restart.png"))
    check(where == {"path": "/", "heading": "Operational Dashboard"},
          f"the restarted window shows {where}")
    close_and_expect_clean_exit(display, install, window, process, 1)


# A stand-in for the service that notes each stop request and goes on serving the port.
STUBBORN_SERVICE = """#!/usr/bin/python3
import os, signal, socket

notes = os.path.join(os.environ["TESKAR_DESKTOP_DATA_DIR"], "stop-requests")

def noted(number, frame):
    with open(notes, "a") as file:
        file.write(signal.Signals(number).name + "\\n")

signal.signal(signal.SIGTERM, noted)
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 8765))
server.listen(16)
while True:
    connection, _ = server.accept()
    connection.close()
"""


def arguments_or_none(pid):
    """The arguments of `pid`, or none once it has gone."""
    try:
        return arguments_of(pid)
    except OSError:
        return []


def children_of(pid):
    """Process ids whose parent is `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                if int(stat.read().rsplit(")", 1)[1].split()[1]) == pid:
                    found.append(int(entry))
        except OSError:
            continue
    return found


def scenario_stubborn_service(display, install, artifacts):
    """A service that ignores the stop request is asked first, given 10 s, and then ended with
    its tree; the window still closes and the port is freed."""
    with open(install.api, "w") as program:
        program.write(STUBBORN_SERVICE)
    process = install.start()
    window = open_window(display, install)
    check(wait_until(port_taken, 15, 0.1), f"the stand-in never took the port; stderr:\n{install.stderr()}")
    # The web view's own processes are children of the desktop program too.
    services = [pid for pid in children_of(process.pid) if install.api in arguments_or_none(pid)]
    try:
        check(len(services) == 1, f"expected one stand-in service, found {services}")
        started = time.monotonic()
        display.close_window(window)
        try:
            code = process.wait(timeout=STOP_REQUEST_DEADLINE + 20)
        except subprocess.TimeoutExpired:
            raise Failure("the desktop program did not exit after ending the stubborn service")
        waited = time.monotonic() - started
        check(code == 0, f"the desktop program exited with {code}; stderr:\n{install.stderr()}")
        notes = os.path.join(install.data, "stop-requests")
        asked = []
        if os.path.exists(notes):
            with open(notes) as file:
                asked = file.read().split()
        check(asked == ["SIGTERM"], f"the service was asked to stop {asked}, not once")
        check(waited >= STOP_REQUEST_DEADLINE,
              f"the service was ended {waited:.1f} s after the close")
        check(f"API process {services[0]} {UNANSWERED_STOP}" in install.stderr().splitlines(),
              f"no line about the unanswered stop request; stderr:\n{install.stderr()}")
        check(not process_alive(services[0]), "the stubborn service still runs")
        check(not port_taken(), "port 8765 is still taken after the desktop program exited")
    finally:
        for pid in services:  # a failed check must not leave the stand-in on the port
            if process_alive(pid):
                os.kill(pid, 9)


def scenario_bridge(display, install, artifacts):
    process = install.start()
    window = open_window(display, install)
    report_file = os.path.join(install.downloads, "bridge-report.json")
    check(wait_until(lambda: os.path.exists(report_file), 40, 0.2),
          f"the page saved no report; stderr:\n{install.stderr()}")
    time.sleep(0.3)
    with open(report_file) as saved:
        report = json.load(saved)
    shutil.copy(report_file, os.path.join(artifacts, "bridge-report.json"))
    display.screenshot(window, os.path.join(artifacts, "desktop-bridge-page.png"))

    check(report.get("has_host") is True, "desktopHost is missing from the page")
    context = report.get("context", {}).get("resolved")
    check(isinstance(context, dict), f"desktop_context did not resolve: {report.get('context')}")
    check(list(context) == CONTEXT_KEYS, f"desktop_context keys {list(context)}")
    expected = {"version": "1.0.0", "connection_mode": "standalone",
                "api_url": "http://127.0.0.1:8765/api/v1",
                "ws_url": "ws://127.0.0.1:8765/api/v1/ws/operations", "site_server_url": "",
                "data_directory": install.data,
                "config_path": os.path.join(install.data, "desktop-client-config.json"),
                "configuration_locked": True}
    for key, value in expected.items():
        check(context[key] == value, f"desktop_context {key} is {context[key]!r}, not {value!r}")
    check(isinstance(context["api_running"], bool), "api_running is not a boolean")
    for key, text in [("case_variant", "command Desktop_Context not found"),
                      ("process_facility", "command plugin:shell|spawn not found"),
                      ("missing_argument",
                       "invalid args `administratorConfirmed` for command "
                       "`update_desktop_connection_config`: missing required key "
                       "administratorConfirmed")]:
        check(report[key] == {"rejected": text, "type": "string"},
              f"{key} answered {report[key]!r}")
    check(report.get("injected_inline_ran") is False, "an inline script outside the policy ran")
    check(report.get("eval_ran") is False, "eval ran despite the policy")
    check(report.get("health", {}).get("status") == 200 and
          report["health"]["body"].get("status") == "ok",
          f"the page could not reach /health: {report.get('health')}")
    check(not os.path.exists(os.path.join(install.home, "bridge-report.json")),
          "the download escaped the download folder")
    check(wait_until(lambda: "Refused navigation to http://127.0.0.1:8765/health"
                     in install.stderr(), 10, 0.1),
          f"leaving the page origin was not refused; stderr:\n{install.stderr()}")
    close_and_expect_clean_exit(display, install, window, process)


class UnmanagedListener:
    """Another program serving 127.0.0.1:8765: it accepts and closes every connection."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind(("127.0.0.1", PORT))
        self.socket.listen(16)
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            connection.close()

    def close(self):
        self.socket.shutdown(socket.SHUT_RDWR)
        self.socket.close()


def scenario_port_conflict(display, install, artifacts):
    listener = UnmanagedListener()
    try:
        process = install.start()
        window = open_window(display, install)
        check(wait_until(lambda: PORT_MESSAGE in install.stderr(), 12, 0.1),
              f"no port message on standard error:\n{install.stderr()}")
        lines = install.stderr().splitlines()
        check(lines[:2] == [STALE_WARNING, PORT_MESSAGE], f"standard error was {lines}")
        check(install.startup_log() == PORT_MESSAGE.encode(),
              f"start-up log holds {install.startup_log()!r}")
        check(not install.our_services(), "a teskar-api was started anyway")
        check(wait_until(lambda: painted(display, window), 15, 0.2),
              "the window shows no page after the failed start")
        check(process.poll() is None and display.find_window(TITLE) is not None,
              "the window did not stay open")
        display.screenshot(window, os.path.join(artifacts, "desktop-port-conflict.png"))
        display.close_window(window)
        check(process.wait(timeout=5) == 0, "the desktop program did not exit cleanly")
        with socket.create_connection(("127.0.0.1", PORT), timeout=1):
            pass  # the unmanaged listener was left alone
    finally:
        listener.close()


def scenario_stale_service(display, install, artifacts):
    stale = subprocess.Popen([install.api], env=dict(install.environment,
                                                     TESKAR_DESKTOP_API_PORT=str(PORT)),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True, cwd=install.root)
    try:
        check(wait_until(health, 15, 0.1) is not None, "the stale service did not start")
        process = install.start()
        window = open_window(display, install)
        check(wait_until(lambda: stale.poll() is not None, 10, 0.05),
              f"the stale teskar-api was not ended; stderr:\n{install.stderr()}")
        check(install.stderr().splitlines()[0] == STALE_WARNING, "no warning about the stale service")
        check(wait_until(lambda: any(parent == process.pid
                                     for parent in install.our_services().values()), 10),
              "no new teskar-api was started")
        check(wait_until(health, 15, 0.1) is not None, "the new service does not answer")
        close_and_expect_clean_exit(display, install, window, process)
    finally:
        if stale.poll() is None:
            stale.kill()
        stale.wait()


def scenario_second_instance(display, install, artifacts):
    first = install.start()
    window = open_window(display, install)
    check(wait_until(health, 15, 0.1) is not None, "the first instance's service does not answer")
    second = install.start()
    try:
        code = second.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure("the second instance did not exit")
    check(code == 1, f"the second instance exited with {code}")
    message = ("TESKAR Operations is already running for the data directory "
               f"{install.data}; close that window before starting another one.")
    check(install.stderr(1).splitlines() == [message], f"second stderr: {install.stderr(1)!r}")
    check(health() is not None, "the first instance's service was disturbed")
    close_and_expect_clean_exit(display, install, window, first)


def api_call(method, path, token=None, body=None):
    """One request to the local service's API as a second client; answers the parsed JSON."""
    request = urllib.request.Request(
        f"http://127.0.0.1:{PORT}/api/v1{path}", method=method,
        data=None if body is None else json.dumps(body).encode(),
        headers={"Content-Type": "application/json",
                 **({"Authorization": f"Bearer {token}"} if token else {})})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.loads(answer.read())


def fill_screens(password):
    """Orders of every priority and reports of every kind of mark, so that badges, chips and
    notices of each tone show on the screens."""
    token = api_call("POST", "/auth/login", body={"username": "dispatcher",
                                                  "password": password})["access_token"]
    for priority in ["Routine", "Priority", "Urgent", "Emergency"]:
        api_call("POST", "/dispatch", token, {
            "site": "Main Facility", "title": f"{priority} patrol", "priority": priority,
            "assigned_to": "staff", "assignment_override_reason": "Smoke test"})
    api_call("POST", "/reports", token, {
        "site": "Main Facility", "category": "Access control", "risk": 4,
        "comments": "Door propped open at the loading dock.", "assigned_to": "staff",
        "due_date": "2020-01-01T10:00:00", "follow_up_required": True})
    api_call("POST", "/reports", token, {"site": "Main Facility", "risk": 1,
                                         "comments": "Visitor badge left at reception."})


def wait_for_json(path, timeout):
    """The JSON saved at `path`, once it is there complete."""
    def complete():
        try:
            with open(path) as saved:
                return json.load(saved)
        except (OSError, ValueError):
            return None
    return wait_until(complete, timeout, 0.1)


def popup_of(display, main):
    """The drop-down list a select opened over `main`: a mapped override-redirect window."""
    for window in display.connection.screen().root.query_tree().children:
        try:
            attributes = window.get_attributes()
        except xerror.XError:
            continue
        if (window.id != main.id and attributes.map_state == X.IsViewable
                and attributes.override_redirect):
            return window
    return None


def check_drop_down(display, window, report, artifacts, failures):
    """The first drop-down of the screen, closed and opened: a screenshot of each, and the
    contrast of its text to its box measured from the pixels."""
    name = f"{report['theme']}-{report['path'].strip('/').replace('/', '-')}"
    drop_down = report["dropDowns"][0]
    box = drop_down["box"]
    rows = display.screenshot(window, os.path.join(artifacts, f"desktop-{name}-drop-down.png"))
    # Inside the border and the rounded corners, left of the arrow (the toolkit's own or the
    # page's, in the last 40 px or the right padding).
    left, top = int(box["x"]) + 6, int(box["y"]) + 4
    right = int(box["x"] + box["width"] - max(drop_down["arrowWidth"], 40))
    bottom = int(box["y"] + box["height"]) - 4
    fill, text, ratio = text_contrast(rows, left, top, right, bottom)
    print(f"{name}: \"{drop_down['text']}\" drawn {text} on {fill}, {ratio:.2f}:1")
    if ratio < 4.5:
        failures.append(f"{name}: \"{drop_down['text']}\" drawn {text} on {fill} ({ratio:.2f}:1)")
    display.click(window, int(box["x"] + box["width"] / 2), int(box["y"] + box["height"] / 2))
    popup = wait_until(lambda: popup_of(display, window), 10)
    if popup is None:
        failures.append(f"{name}: the drop-down list did not open")
        return
    x, y, width, height = display.geometry(popup)
    window_x, window_y, _, _ = display.geometry(window)
    beneath = [row[x - window_x:x - window_x + width]
               for row in rows[y - window_y:y - window_y + height]]

    def drawn():
        """The list's pixels once it shows over the page (its items and the chosen one's
        highlight differ from what was beneath, even where both are white) and stays the same."""
        first = display.screen_pixels(x, y, width, height)
        changed = sum(a != b for line, under in zip(first, beneath) for a, b in zip(line, under))
        if changed < width * height // 20:
            return None
        return first if display.screen_pixels(x, y, width, height) == first else None

    if wait_until(drawn, 10, 0.1) is None:
        failures.append(f"{name}: the drop-down list opened but was never drawn over the page")
    screen = display.screenshot(display.connection.screen().root,
                                os.path.join(artifacts, f"desktop-{name}-drop-down-open.png"))
    fill, text, ratio = text_contrast(screen, x + 2, y + 2, x + width - 2, y + height - 2)
    print(f"{name}: the open list draws {text} on {fill}, {ratio:.2f}:1")
    if ratio < 4.5:
        failures.append(f"{name}: the open list draws {text} on {fill} ({ratio:.2f}:1)")
    display.press("Escape")
    if not wait_until(lambda: popup_of(display, window) is None, 10):
        failures.append(f"{name}: the drop-down list did not close on Escape")


def scenario_screens(display, install, artifacts):
    """Signed in as admin, the screen probe of the test build walks the fifteen framed screens
    in the night and the day theme; F8 starts it and moves it on. Each screen's axe-core
    findings must be none at night and by day only in its palette's tones (those both themes
    share, and its secondary text); the drop-downs of the
    dispatch board and the settings page must read at 4.5:1, closed and open."""
    process = install.start()
    window = open_window(display, install)
    sign_in(display, window, install.password)
    fill_screens(install.password)
    failures, reports = [], []
    index, total = 0, None
    display.press("F8")
    while total is None or index < total:
        report = wait_for_json(os.path.join(install.downloads, f"probe-{index}.json"), 120)
        if report is None:
            failed = wait_for_json(os.path.join(install.downloads, "probe-failure.json"), 0)
            raise Failure(f"screen {index} was never reported: {failed}; "
                          f"stderr:\n{install.stderr()}")
        total = report["total"]
        reports.append(report)
        where = f"{report['theme']} {report['path']}"
        if not report["settled"]:
            failures.append(f"{where}: the page did not settle")
        for finding in report["findings"]:
            # The day palette's own tones: those both themes share, and its secondary text.
            palette_tone = (finding["rule"] == "color-contrast"
                            and finding["colour"] in (finding["otherThemeColour"],
                                                      finding["mutedColour"]))
            if report["theme"] == "night" or not palette_tone:
                failures.append(f"{where}: {finding['rule']} at {finding['target']} "
                                f"({finding['colour']})")
        if report["path"] in ("/dispatch", "/settings"):
            if not report["dropDowns"]:
                failures.append(f"{where}: no drop-down found")
            else:
                check_drop_down(display, window, report, artifacts, failures)
        index += 1
        display.press("F8")
    check(not failures, "\n".join(failures))
    shared = sum(len(report["findings"]) for report in reports if report["theme"] == "day")
    print(f"{total} screens checked; the day theme's {shared} findings all in its palette's tones")
    close_and_expect_clean_exit(display, install, window, process)


SCENARIOS = {
    "lifecycle": scenario_lifecycle,
    "bridge": scenario_bridge,
    "port-conflict": scenario_port_conflict,
    "stale-service": scenario_stale_service,
    "second-instance": scenario_second_instance,
    "signed-in-close": scenario_signed_in_close,
    "signed-in-restart": scenario_signed_in_restart,
    "stubborn-service": scenario_stubborn_service,
    "screens": scenario_screens,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--desktop", required=True)
    parser.add_argument("--api", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--rounds", type=int, default=5, help="starts and closes of signed-in-close")
    options = parser.parse_args()
    os.makedirs(options.artifacts, exist_ok=True)
    if port_taken():
        print("FAIL: 127.0.0.1:8765 is taken before the test started", file=sys.stderr)
        return 1
    display = VirtualDisplay()
    install = Installation(options.desktop, options.api, display)
    try:
        if options.scenario == "signed-in-close":
            scenario_signed_in_close(display, install, options.artifacts, options.rounds)
        else:
            SCENARIOS[options.scenario](display, install, options.artifacts)
    except Failure as failure:
        print(f"FAIL: {options.scenario}: {failure}", file=sys.stderr)
        for run in range(len(install.runs)):
            print(f"--- desktop standard error #{run}:\n{install.stderr(run)}", file=sys.stderr)
        return 1
    finally:
        install.close()
        display.close()
    print(f"{options.scenario}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
