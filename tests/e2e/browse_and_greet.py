#!/usr/bin/python3
"""An independent phone-side browser: finds the one "Mac NNNN" service of
type _zelvorapro._tcp on the network, resolves it and reads the control
greeting from the announced address and port.

usage: browse_and_greet.py BIND_ADDRESS EXPECTED_PORT TIMEOUT_SECONDS
Prints "NAME PORT ADDRESS" and exits 0 on success; exits 1 with a reason.
"""
import socket
import sys
import threading
import time

from zeroconf import ServiceBrowser, ServiceStateChange, Zeroconf

from phone_wire import NAME, SERVICE_TYPE, read_greeting


def main() -> int:
    bind, expected_port, timeout = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    deadline = time.monotonic() + timeout
    found: list[str] = []
    seen = threading.Event()

    def changed(zeroconf, service_type, name, state_change):
        if state_change is ServiceStateChange.Added:
            found.append(name)
            seen.set()

    zc = Zeroconf(interfaces=[bind])
    try:
        ServiceBrowser(zc, SERVICE_TYPE, handlers=[changed])
        if not seen.wait(max(0.0, deadline - time.monotonic())):
            print("no _zelvorapro._tcp service was announced", file=sys.stderr)
            return 1
        time.sleep(0.2)  # any second instance would show now
        if len(found) != 1 or not NAME.match(found[0]):
            print(f"expected one 'Mac NNNN' instance, saw {found!r}", file=sys.stderr)
            return 1
        info = zc.get_service_info(SERVICE_TYPE, found[0],
                                   timeout=int(max(0.0, deadline - time.monotonic()) * 1000))
        if info is None or not info.parsed_addresses():
            print(f"could not resolve {found[0]!r}", file=sys.stderr)
            return 1
        if info.port != expected_port:
            print(f"announced port {info.port}, the control port is {expected_port}",
                  file=sys.stderr)
            return 1
        own = {k: v for k, v in (info.properties or {}).items() if k}
        if own:
            print(f"the announcement carries TXT attributes {own!r}", file=sys.stderr)
            return 1
        address = info.parsed_addresses()[0]
        with socket.create_connection((address, info.port), timeout=5) as control:
            control.settimeout(5)
            greeting = read_greeting(control)
        if greeting != b"OK\n":
            print(f"greeting was {greeting!r}, not b'OK\\n'", file=sys.stderr)
            return 1
        print(found[0][: -len(SERVICE_TYPE) - 1], info.port, address)
        return 0
    finally:
        zc.close()


if __name__ == "__main__":
    sys.exit(main())
