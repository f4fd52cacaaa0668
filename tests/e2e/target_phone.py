#!/usr/bin/python3
"""The least of a phone: connects to the computer's control port, checks
the greeting and names a library to upload into, on an HTTP port of its own
that takes each upload's connection and never answers, so that a batch stays
running. Prints "target sent" once the target is out and "upload connected"
for each upload that reaches it; holds everything until it is killed.

usage: target_phone.py ADDRESS PORT
"""
import json
import socket
import sys
import threading
import time

from phone_wire import read_greeting


def hold_uploads(server: socket.socket, held: list) -> None:
    while True:
        connection, _ = server.accept()
        held.append(connection)
        print("upload connected", flush=True)


def main() -> int:
    server = socket.create_server(("0.0.0.0", 0))
    held: list = []
    threading.Thread(target=hold_uploads, args=(server, held), daemon=True).start()
    control = socket.create_connection((sys.argv[1], int(sys.argv[2])), timeout=5)
    greeting = read_greeting(control)
    if greeting != b"OK\n":
        print(f"greeting was {greeting!r}", flush=True)
        return 1
    target = {"version": 1, "device": "Pixel 9", "type": "target", "name": "Músicas",
              "port": server.getsockname()[1], "route": "2f0c1a7e-8d3b-4c55-9a61-0b7e3f5d2c19",
              "session": "7d9e4b20-5c1f-4e8a-b3d6-1a2c3e4f5a6b", "maxBytes": 1 << 20,
              "extensions": ".mp3,.wav"}
    control.sendall(json.dumps(target, ensure_ascii=False).encode("utf-8") + b"\n")
    print("target sent", flush=True)
    while True:
        time.sleep(60)


if __name__ == "__main__":
    sys.exit(main())
