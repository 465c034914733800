#!/usr/bin/python3
"""A real HTTPS server on a loopback port for the push tests.

Prints "READY <port>" once it listens. Each request is written to
<record>/request-N.json (method, path, headers, body) and answered with --status and
--body; with --silent the server reads the request and never answers.
"""
import argparse
import json
import pathlib
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--body", default="{}")
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()
    folder = pathlib.Path(args.record)
    count = [0]
    lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with lock:
                count[0] += 1
                # Written aside and renamed: a test polling the folder never reads half a file.
                record = folder / f".request-{count[0]}.json.part"
                record.write_text(json.dumps({
                    "method": self.command,
                    "path": self.path,
                    "headers": {k.lower(): v for k, v in self.headers.items()},
                    "body": body.decode("utf-8"),
                }))
                record.replace(folder / f"request-{count[0]}.json")
            if args.silent:
                time.sleep(3600)
            payload = args.body.encode()
            self.send_response(args.status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)

        def log_message(self, *unused):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("READY", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
