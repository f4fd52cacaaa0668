"""What a phone sees of the computer on the wire, shared by the end-to-end
scripts: the DNS-SD service type, the instance name's form, and the control
greeting."""
import re
import socket

SERVICE_TYPE = "_zelvorapro._tcp.local."
# A full service name; group 1 is the instance name, "Mac NNNN".
NAME = re.compile(r"^(Mac [0-9]{4})\." + re.escape(SERVICE_TYPE) + "$")


def read_greeting(control: socket.socket) -> bytes:
    """The first three bytes the computer writes, or fewer if it closes."""
    greeting = b""
    while len(greeting) < 3:
        chunk = control.recv(3 - len(greeting))
        if not chunk:
            break
        greeting += chunk
    return greeting
