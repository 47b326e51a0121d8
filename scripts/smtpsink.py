#!/usr/bin/python3
"""A local SMTP sink for the mail tests and the demo (Debian's python3 with python3-aiosmtpd): listens on
127.0.0.1:PORT and writes every message it takes to FOLDER as N.eml (the bytes as received) and N.json
(envelope and the message as Python's email package reads it: subject decoded, body decoded), and a line
"N.eml: SUBJECT -> RECIPIENTS" to its output. With --refuse CODE it answers every message's DATA with that
code instead. Prints "ready" when it listens; stops when its standard input closes, or with
--until-killed when it is killed (SIGTERM, Ctrl+C)."""
import argparse
import json
import os
import signal
import sys
from email import message_from_bytes, policy

from aiosmtpd.controller import Controller


class Sink:
    def __init__(self, folder, refuse):
        self.folder = folder
        self.refuse = refuse

    async def handle_DATA(self, server, session, envelope):
        if self.refuse:
            return "%d Deneme: alici su an almiyor" % self.refuse
        n = len([f for f in os.listdir(self.folder) if f.endswith(".eml")]) + 1
        raw = envelope.original_content or envelope.content
        msg = message_from_bytes(raw, policy=policy.default)
        body = msg.get_body(preferencelist=("plain",))
        data = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "subject": str(msg["Subject"]),
            "from": str(msg["From"]),
            "to": str(msg["To"]),
            "reply_to": str(msg["Reply-To"] or ""),
            "date": str(msg["Date"]),
            "message_id": str(msg["Message-ID"]),
            "content_type": msg.get_content_type(),
            "charset": msg.get_content_charset(),
            "transfer_encoding": str(msg["Content-Transfer-Encoding"]),
            "body": body.get_content() if body is not None else "",
            "defects": [type(d).__name__ for d in msg.defects],
        }
        with open(os.path.join(self.folder, "%d.eml" % n), "wb") as f:
            f.write(raw)
        with open(os.path.join(self.folder, "%d.json" % n), "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False)
        print("%d.eml: %s -> %s" % (n, data["subject"], ", ".join(envelope.rcpt_tos)), flush=True)
        return "250 OK"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("folder")
    p.add_argument("port", type=int)
    p.add_argument("--refuse", type=int, default=0)
    p.add_argument("--until-killed", action="store_true")
    a = p.parse_args()
    c = Controller(Sink(a.folder, a.refuse), hostname="127.0.0.1", port=a.port)
    c.start()
    print("ready", flush=True)
    if a.until_killed:
        while True:
            signal.pause()
    sys.stdin.read()
    c.stop()


if __name__ == "__main__":
    main()
