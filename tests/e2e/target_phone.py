#!/usr/bin/python3
"""The least of a phone: connects to the computer's control port, checks
the greeting, names a library to upload into (on a port where nothing
listens: nothing is sent here) and holds the connection until it is killed.
Prints "target sent" once the target is out.

usage: target_phone.py ADDRESS PORT
"""
import json
import socket
import sys
import time

from phone_wire import read_greeting


def main() -> int:
    control = socket.create_connection((sys.argv[1], int(sys.argv[2])), timeout=5)
    greeting = read_greeting(control)
    if greeting != b"OK\n":
        print(f"greeting was {greeting!r}", flush=True)
        return 1
    target = {"version": 1, "device": "Pixel 9", "type": "target", "name": "Músicas",
              "port": 9, "route": "2f0c1a7e-8d3b-4c55-9a61-0b7e3f5d2c19",
              "session": "7d9e4b20-5c1f-4e8a-b3d6-1a2c3e4f5a6b", "maxBytes": 1 << 20,
              "extensions": ".mp3,.wav"}
    control.sendall(json.dumps(target, ensure_ascii=False).encode("utf-8") + b"\n")
    print("target sent", flush=True)
    while True:
        time.sleep(60)


if __name__ == "__main__":
    sys.exit(main())
