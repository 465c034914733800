#!/usr/bin/env python3
"""Answers of teskar-api while e-mails and pushes wait on dead servers.

A mail server and a push endpoint that take connections and never answer (the e-mail
waits 25 s, the push 6 s). Measured in one run, each beside the same requests with
nothing waiting (the baseline):
  1. 24 dispatch completions waiting on the mail server;
  2. 24 dispatch creations waiting on the push endpoint;
meanwhile, one at a time, best, median and worst of 20 each: GET /api/v1/dispatch, PUT
/api/v1/gps/me, an SOS raise (POST /api/v1/mobile/sos, resolved after each), a dispatch
creation (POST /api/v1/dispatch) and a status move (PATCH /api/v1/dispatch/{id}).

Usage: bench/delivery_stall/run.py [BIN_DIR] [SAMPLES]
       (default: build/bench/bin, holding teskar-api; 20 samples)
Target: every one answers within 100 ms while the others wait.
"""
import json
import os
import socket
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from service import Service, request  # noqa: E402

WAITING = 24
SAMPLES = 20
PHONE = "ExponentPushToken[bench-staff-phone-01]"


def silent_listener():
    """A loopback socket that queues connections and never accepts or answers them."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(512)
    return listener


def timed(port, method, path, token, body=None, expected=200):
    """(ms, answer) of one request."""
    began = time.perf_counter()
    status, data = request(port, method, path, body, token)
    elapsed = (time.perf_counter() - began) * 1000
    if status != expected:
        sys.exit(f"{method} {path}: {status} {data[:200]!r}")
    return elapsed, data


def new_order(port, tokens, title):
    _, data = timed(port, "POST", "/api/v1/dispatch", tokens["dispatcher"],
                    {"site": "Main Facility", "title": title, "assigned_to": "staff",
                     "assignment_override_reason": "Bench"}, 201)
    return json.loads(data)["dispatch_id"]


def probe(service, tokens):
    """(best, median, worst) in ms of each request while the others wait."""
    port = service.port

    def sos():
        elapsed, data = timed(port, "POST", "/api/v1/mobile/sos", tokens["supervisor"],
                              {"note": "Bench"}, 201)
        timed(port, "POST", f"/api/v1/mobile/sos/{json.loads(data)['sos_id']}/resolve",
              tokens["dispatcher"], {"note": "Clear"})
        return elapsed

    def move():
        order = new_order(port, tokens, "Move")
        return timed(port, "PATCH", f"/api/v1/dispatch/{order}", tokens["staff"],
                     {"status": "Acknowledged"})[0]

    samples = {
        "GET /dispatch": lambda: timed(port, "GET", "/api/v1/dispatch", tokens["dispatcher"])[0],
        "PUT /gps/me": lambda: timed(port, "PUT", "/api/v1/gps/me", tokens["supervisor"],
                                     {"latitude": 40.7, "longitude": -74.0})[0],
        "SOS raise": sos,
        "dispatch create": lambda: timed(port, "POST", "/api/v1/dispatch", tokens["dispatcher"],
                                         {"site": "Main Facility", "title": "Probe",
                                          "assigned_to": "staff",
                                          "assignment_override_reason": "Bench"}, 201)[0],
        "status move": move,
    }
    figures = {}
    for label, sample in samples.items():
        times = [sample() for _ in range(SAMPLES)]
        figures[label] = (min(times), statistics.median(times), max(times))
    return figures


def show(title, figures):
    for label, (best, median, worst) in figures.items():
        print(f"{title:<38} {label:<16} best {best:7.1f} ms  median {median:7.1f} ms  "
              f"worst {worst:7.1f} ms")


def in_background(calls):
    threads = [threading.Thread(target=call, daemon=True) for call in calls]
    for thread in threads:
        thread.start()
    time.sleep(1.0)  # every request has reached the service
    return threads


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bin"
    global SAMPLES
    SAMPLES = int(sys.argv[2]) if len(sys.argv) > 2 else SAMPLES
    mail, push = silent_listener(), silent_listener()
    environment = {"TESKAR_SIMULATE_PUSH": "0",
                   "PUSH_SERVICE_URL": f"https://127.0.0.1:{push.getsockname()[1]}/push"}
    with Service(bin_dir, environment) as service:
        tokens = {user: service.sign_in(user)
                  for user in ("admin", "dispatcher", "supervisor", "staff")}
        service.call("PUT", "/email/settings", tokens["admin"],
                     {"enabled": True, "smtp_host": "127.0.0.1", "smtp_port": mail.getsockname()[1],
                      "security": "None", "sender_email": "ops@teskar.example",
                      "dispatch_recipients": ["night@x.org"]})
        orders = []
        for i in range(WAITING):
            order = service.call("POST", "/dispatch", tokens["dispatcher"],
                                 {"site": "Main Facility", "title": f"Gate {i}",
                                  "assigned_to": "staff",
                                  "assignment_override_reason": "Bench"}, expected=201)
            for status in ("Acknowledged", "En Route", "On Scene"):
                service.call("PATCH", f"/dispatch/{order['dispatch_id']}", tokens["staff"],
                             {"status": status})
            orders.append(order["dispatch_id"])
        show("baseline: nothing waiting", probe(service, tokens))

        threads = in_background(
            [lambda i=i: request(service.port, "PATCH", f"/api/v1/dispatch/{i}",
                                 {"status": "Completed"}, tokens["dispatcher"]) for i in orders])
        show(f"{WAITING} completions on a dead mail server", probe(service, tokens))
        for thread in threads:
            thread.join()

        for user in ("staff", "dispatcher"):
            service.call("POST", "/mobile/devices/register", tokens[user],
                         {"expo_push_token": PHONE.replace("staff", user), "platform": "ios"})
        threads = in_background(
            [lambda i=i: request(service.port, "POST", "/api/v1/dispatch",
                                 {"site": "Main Facility", "title": f"Patrol {i}",
                                  "assigned_to": "staff", "assignment_override_reason": "Bench"},
                                 tokens["dispatcher"])
             for i in range(WAITING)])
        show(f"{WAITING} creations on a hung push endpoint", probe(service, tokens))
        for thread in threads:
            thread.join()


if __name__ == "__main__":
    main()
