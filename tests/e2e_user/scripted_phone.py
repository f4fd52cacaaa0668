#!/usr/bin/python3
"""The phone of the user journey, run in the peer namespace.

It browses for the computer by DNS-SD, opens the control connection, reads
the greeting and announces a target that points at its own HTTP endpoint.
The endpoint takes POST /ROUTE/upload, hashes the body as it streams in and
answers 200 "Recebido".

It reports what happens as JSON lines on stdout and takes commands on stdin:
  drop-during-next-upload   read the next upload slowly and drop the control
                            connection once its body has begun to arrive
  hold NAME=PLAN,...        hold the uploads of these files (NAME as its
                            x-file-name header carries it): PLAN "body"
                            stops reading after the body's first piece,
                            "reply" holds the answer once the whole body is
                            in, "body+reply" does both. Each hold reports
                            "held" and lasts until "release". An app that
                            went away during a reply hold is reported as
                            "upload_aborted"
  forget                    drop the holds of files not yet uploaded
  reconnect                 open the control connection again and announce
                            the same target (after the app ended it, which
                            is reported as "control_closed")
  release                   let the upload that is held go on
  quit                      end

usage: scripted_phone.py BIND_ADDRESS TIMEOUT_SECONDS
"""
import hashlib
import json
import pathlib
import select
import socket
import struct
import sys
import threading
import time
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from zeroconf import ServiceBrowser, ServiceStateChange, Zeroconf

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e"))
from phone_wire import NAME, SERVICE_TYPE, read_greeting  # noqa: E402

MAX_BYTES = 16 << 20
# The text of every 2xx answer, also reported with each upload.
REPLY = "Recebido"
SLOW_PIECE = 64 * 1024
SLOW_PAUSE = 0.15
# A hold that nobody releases ends on its own, so a journey that failed
# elsewhere never leaves the phone hanging.
HOLD_LIMIT = 40.0
# The receive buffer of each upload connection. Fixed, it also keeps the
# kernel from growing it, so a held body stops the app's writes after a
# few megabytes at most, whatever the machine's network settings.
RECEIVE_BUFFER = 64 * 1024

_print_lock = threading.Lock()


def report(event: str, **fields) -> None:
    with _print_lock:
        sys.stdout.write(json.dumps({"event": event, **fields}) + "\n")
        sys.stdout.flush()


class Phone:
    def __init__(self, bind: str, timeout: float):
        self.bind = bind
        self.deadline = time.monotonic() + timeout
        self.route = str(uuid.uuid4())
        self.session = str(uuid.uuid4())
        self.control: socket.socket | None = None
        self.control_lock = threading.Lock()
        self.drop_next = threading.Event()
        self.found = threading.Event()
        self.name = ""
        self.plans: dict[str, set[str]] = {}
        self.plans_lock = threading.Lock()
        self.released = threading.Semaphore(0)

    # The hold points of the uploads to come.

    def plan(self, spec: str) -> None:
        with self.plans_lock:
            for item in spec.split(","):
                file_name, points = item.split("=", 1)
                self.plans[file_name] = set(points.split("+"))

    def plan_for(self, file_name: str) -> set[str]:
        with self.plans_lock:
            return self.plans.pop(file_name, set())

    def hold(self, point: str, file_name: str, received: int) -> None:
        report("held", point=point, file_name=file_name, received=received)
        if not self.released.acquire(timeout=HOLD_LIMIT):
            report("error", reason=f"the {point} hold of {file_name} was never released")

    # The control side.

    def drop_control(self) -> None:
        with self.control_lock:
            control, self.control = self.control, None
        if control is None:
            return
        # An abrupt end, as a phone that loses its network does.
        control.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        control.close()
        report("control_dropped")

    def watch_control(self, control: socket.socket) -> None:
        """Reports "control_closed" when the app ends the control
        connection; an end of the phone's own doing is not reported."""
        while True:
            try:
                data = control.recv(4096)
            except socket.timeout:
                continue
            except OSError:
                data = b""
            if data:
                continue
            with self.control_lock:
                ours = self.control is control
                if ours:
                    self.control = None
            if ours:
                report("control_closed")
            return

    def connect(self, address: str, port: int, http_port: int) -> None:
        self.address, self.port, self.http_port = address, port, http_port
        control = socket.create_connection((address, port), timeout=5)
        control.settimeout(5)
        greeting = read_greeting(control)
        if greeting != b"OK\n":
            report("error", reason=f"greeting was {greeting!r}")
            control.close()
            return
        target = {
            "version": 1,
            "device": "Pixel 9",
            "type": "target",
            "name": "Músicas",
            "port": http_port,
            "route": self.route,
            "session": self.session,
            "maxBytes": MAX_BYTES,
            "extensions": ".mp3,.wav",
        }
        control.sendall(json.dumps(target, ensure_ascii=False).encode("utf-8") + b"\n")
        with self.control_lock:
            self.control = control
        threading.Thread(target=self.watch_control, args=(control,), daemon=True).start()
        report("target_sent", route=self.route, session=self.session, maxBytes=MAX_BYTES)

    # The DNS-SD side: added and removed instances are reported as they come.

    def changed(self, zeroconf, service_type, name, state_change) -> None:
        match = NAME.match(name)
        if state_change is ServiceStateChange.Added:
            if not match:
                report("error", reason=f"unexpected instance {name!r}")
                return
            report("added", name=match.group(1))
            if not self.found.is_set():
                self.name = name
                self.found.set()
        elif state_change is ServiceStateChange.Removed:
            report("removed", name=match.group(1) if match else name)


def make_handler(phone: Phone):
    class Upload(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args) -> None:
            pass

        def do_POST(self) -> None:
            length = int(self.headers.get("Content-Length", "-1"))
            slow = phone.drop_next.is_set()
            if slow:
                phone.drop_next.clear()
            file_name = self.headers.get("x-file-name")
            plan = phone.plan_for(file_name)
            report("upload_started", path=self.path, length=length, file_name=file_name)
            digest = hashlib.sha256()
            received = 0
            dropped = False
            while received < length:
                small = slow or "body" in plan
                try:
                    piece = self.rfile.read(min(SLOW_PIECE if small else 1 << 20,
                                                length - received))
                except OSError:
                    # An app that cancels may reset the connection.
                    piece = b""
                if not piece:
                    break
                digest.update(piece)
                received += len(piece)
                if "body" in plan:
                    # The app keeps writing until the socket buffers are
                    # full, then waits with its file part sent.
                    plan.discard("body")
                    phone.hold("body", file_name, received)
                if slow:
                    if not dropped:
                        # The body has begun: the request is surely past the
                        # app's last look at the destination.
                        phone.drop_control()
                        dropped = True
                    time.sleep(SLOW_PAUSE)
            report("upload", path=self.path, method=self.command,
                   file_name=self.headers.get("x-file-name"), reply=REPLY,
                   session=self.headers.get("x-upload-session"),
                   content_length=length, received=received, sha256=digest.hexdigest(),
                   chunked="chunked" in (self.headers.get("Transfer-Encoding") or ""))
            if received != length:
                self.close_connection = True
                return
            if "reply" in plan:
                phone.hold("reply", file_name, received)
                if self.peer_gone():
                    report("upload_aborted", file_name=file_name)
                    self.close_connection = True
                    return
            reply = REPLY.encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def peer_gone(self) -> bool:
            # The app sends nothing more on this connection until it has the
            # answer, so anything readable now is its end of the stream.
            try:
                readable, _, _ = select.select([self.connection], [], [], 0.2)
                return bool(readable) and self.connection.recv(1, socket.MSG_PEEK) == b""
            except OSError:
                return True

    return Upload


class UploadServer(ThreadingHTTPServer):
    daemon_threads = True

    def server_bind(self) -> None:
        # Accepted connections take the listening socket's buffer size.
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER)
        super().server_bind()


def main() -> int:
    bind, timeout = sys.argv[1], float(sys.argv[2])
    phone = Phone(bind, timeout)
    server = UploadServer((bind, 0), make_handler(phone))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    http_port = server.server_address[1]
    report("http_ready", port=http_port)

    zc = Zeroconf(interfaces=[bind])
    try:
        ServiceBrowser(zc, SERVICE_TYPE, handlers=[phone.changed])
        if not phone.found.wait(max(0.0, phone.deadline - time.monotonic())):
            report("error", reason="no _zelvorapro._tcp service was announced")
            return 1
        info = zc.get_service_info(SERVICE_TYPE, phone.name,
                                   timeout=int(max(0.0, phone.deadline - time.monotonic()) * 1000))
        if info is None or not info.parsed_addresses():
            report("error", reason=f"could not resolve {phone.name!r}")
            return 1
        address = info.parsed_addresses()[0]
        report("resolved", address=address, port=info.port)
        phone.connect(address, info.port, http_port)

        for line in sys.stdin:
            command = line.strip()
            if command == "drop-during-next-upload":
                phone.drop_next.set()
                report("armed")
            elif command.startswith("hold "):
                phone.plan(command[len("hold "):])
                report("planned")
            elif command == "forget":
                with phone.plans_lock:
                    phone.plans.clear()
                report("forgotten")
            elif command == "reconnect":
                phone.connect(phone.address, phone.port, phone.http_port)
            elif command == "release":
                phone.released.release()
            elif command == "quit":
                break
        return 0
    finally:
        phone.drop_control()
        server.shutdown()
        zc.close()


if __name__ == "__main__":
    sys.exit(main())
