#!/usr/bin/python3
"""Requests to the service from Python's own HTTP clients, as integrators send them.

http_clients.py <port> <job.json> prints a JSON answer for the job:
  {"sign_in": [{"username", "password", "encoded"}]}: one `requests` sign-in through
    /api/v1/auth/token per entry, the form encoded by `requests` (a dict) or sent as
    the raw text "username=..&password=.." (UTF-8); answers [{"status", "token_type"}].
  {"get_then_head": [paths], "token": t}: on one http.client connection, GET, HEAD and
    GET again of each path; answers [{"path", "get", "head", "again"}], each with
    "status", "headers" (name, value pairs) and "body_length".
  {"absolute": [urls], "token": t}: GET with each absolute URL as the request target
    on one http.client connection; answers [{"status", "body"}].
  {"refusals": [{"path", "content_type", "size", "tries", "at_once"}]}: per entry,
    `tries` POSTs of a body of `size` bytes through urllib (which sends the whole body
    before it reads), `at_once` of them at a time; answers per entry the outcome of each
    try: {"status", "body"} as read, or {"error"}, what urllib raised instead.
"""
import concurrent.futures
import http.client
import json
import sys
import urllib.error
import urllib.request

import requests


def sign_in(port, entries):
    url = f"http://127.0.0.1:{port}/api/v1/auth/token"
    answers = []
    for entry in entries:
        if entry["encoded"]:
            body = {"username": entry["username"], "password": entry["password"]}
        else:
            body = f"username={entry['username']}&password={entry['password']}".encode()
        answer = requests.post(
            url, data=body,
            headers={"Content-Type": "application/x-www-form-urlencoded"}, timeout=60)
        token_type = answer.json().get("token_type") if answer.ok else None
        answers.append({"status": answer.status_code, "token_type": token_type})
    return answers


def exchange(connection, method, target, token):
    headers = {"Authorization": f"Bearer {token}"} if token else {}
    connection.request(method, target, headers=headers)
    answer = connection.getresponse()
    body = answer.read()
    return {"status": answer.status, "headers": answer.getheaders(),
            "body_length": len(body), "body": body.decode("utf-8", "replace")}


def get_then_head(port, paths, token):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    answers = []
    for path in paths:
        answers.append({"path": path,
                        "get": exchange(connection, "GET", path, token),
                        "head": exchange(connection, "HEAD", path, token),
                        "again": exchange(connection, "GET", path, token)})
    return answers


def absolute(port, urls, token):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    return [exchange(connection, "GET", url, token) for url in urls]


def post_with_urllib(url, body, content_type):
    request = urllib.request.Request(url, data=body, method="POST",
                                     headers={"Content-Type": content_type})
    try:
        with urllib.request.urlopen(request, timeout=120) as answer:
            return {"status": answer.status, "body": answer.read().decode("utf-8", "replace")}
    except urllib.error.HTTPError as error:
        return {"status": error.code, "body": error.read().decode("utf-8", "replace")}
    except (urllib.error.URLError, OSError) as error:
        return {"error": repr(error)}


def refusals(port, entries):
    results = []
    for entry in entries:
        url = f"http://127.0.0.1:{port}{entry['path']}"
        body = b"x" * entry["size"]
        with concurrent.futures.ThreadPoolExecutor(entry["at_once"]) as pool:
            outcomes = pool.map(lambda _: post_with_urllib(url, body, entry["content_type"]),
                                range(entry["tries"]))
            results.append(list(outcomes))
    return results


def main():
    port = int(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as job_file:
        job = json.load(job_file)
    if "sign_in" in job:
        result = sign_in(port, job["sign_in"])
    elif "get_then_head" in job:
        result = get_then_head(port, job["get_then_head"], job.get("token"))
    elif "refusals" in job:
        result = refusals(port, job["refusals"])
    else:
        result = absolute(port, job["absolute"], job.get("token"))
    print(json.dumps(result))


if __name__ == "__main__":
    main()
