#!/usr/bin/python3
"""A real SMTP server (aiosmtpd) on a loopback port for the e-mail tests.

Prints "READY <port>" once it listens. Every command that reaches the server is
appended to <record>/commands.log as "COMMAND tls|clear" (the AUTH line also names the
login), and every accepted message is written to <record>/message-N.json, --stall
seconds before the server confirms it.
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import pathlib
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def encrypted(server):
    return server.transport is not None and server.transport.get_extra_info("ssl_object") is not None


def parse(raw):
    """The message as a standard mail reader sees it."""
    message = email.message_from_bytes(raw, policy=email.policy.default)
    sender = message["From"]
    parts = []
    for part in message.walk():
        if part.is_multipart():
            continue
        parts.append({
            "content_type": part.get_content_type(),
            "charset": part.get_content_charset() or "",
            "disposition": part.get_content_disposition() or "",
            "filename": part.get_filename() or "",
            "payload": base64.b64encode(part.get_payload(decode=True)).decode(),
        })
    return {
        "header_names": list(message.keys()),
        "date": message["Date"].datetime.isoformat() if message["Date"] else "",
        "message_id": str(message["Message-ID"] or ""),
        "subject": str(message["Subject"]),
        "from_name": sender.addresses[0].display_name,
        "from_address": sender.addresses[0].addr_spec,
        "to": [address.addr_spec for address in message["To"].addresses],
        "content_type": message.get_content_type(),
        "parts": parts,
        "defects": [str(defect) for part in message.walk() for defect in part.defects],
    }


class Recorder:
    def __init__(self, folder, stall):
        self.folder = pathlib.Path(folder)
        self.count = 0
        self.stall = stall

    def note(self, server, command):
        with open(self.folder / "commands.log", "a") as log:
            log.write(f"{command} {'tls' if encrypted(server) else 'clear'}\n")

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        self.note(server, "EHLO")
        session.host_name = hostname
        return responses

    async def handle_MAIL(self, server, session, envelope, address, options):
        self.note(server, "MAIL")
        envelope.mail_from = address
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, options):
        self.note(server, "RCPT")
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.note(server, "DATA")
        self.count += 1
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": encrypted(server),
            "login": session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else "",
            "content": base64.b64encode(envelope.original_content).decode(),
            "parsed": parse(envelope.original_content),
        }
        (self.folder / f"message-{self.count}.json").write_text(json.dumps(record))
        await asyncio.sleep(self.stall)
        return "250 Message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["plain", "starttls", "implicit"], required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--record", required=True)
    parser.add_argument("--login", help="user:password the server accepts; no AUTH without it")
    parser.add_argument("--stall", type=float, default=0, help="seconds to wait before accepting DATA")
    args = parser.parse_args()

    recorder = Recorder(args.record, args.stall)
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)

    def authenticate(server, session, envelope, mechanism, auth_data):
        recorder.note(server, f"AUTH {auth_data.login.decode()}")
        user, _, password = args.login.partition(":")
        ok = auth_data.login.decode() == user and auth_data.password.decode() == password
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    options = {"hostname": "mail.test"}
    if args.mode == "starttls":
        options["tls_context"] = context
    if args.login:
        # Offered on clear connections too, so that "None" can be tested with a login.
        options.update(authenticator=authenticate, auth_require_tls=False)
    else:
        options.update(auth_require_tls=True, auth_exclude_mechanism=["PLAIN", "LOGIN"])

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(
        lambda: SMTP(recorder, **options), host="127.0.0.1", port=0,
        ssl=context if args.mode == "implicit" else None))
    print("READY", server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


if __name__ == "__main__":
    sys.exit(main())
