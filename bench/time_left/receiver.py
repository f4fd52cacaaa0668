"""The phone's upload side for the time-left bench: one HTTP POST, its body
read as it comes and discarded, then 200 "ok". Logs, for every read, the
monotonic time (shared by every namespace of the machine) and the body
bytes read so far, so that what the sender shows is compared with what the
receiver has.

    receiver.py ADDRESS PORT LOG
"""
import socket
import sys
import time

address, port, log_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind((address, port))
server.listen(1)
print("listening", flush=True)
conn, _ = server.accept()
head = b""
while b"\r\n\r\n" not in head:
    piece = conn.recv(65536)
    if not piece:
        sys.exit(1)
    head += piece
head, rest = head.split(b"\r\n\r\n", 1)
length = 0
for line in head.split(b"\r\n")[1:]:
    name, _, value = line.partition(b":")
    if name.strip().lower() == b"content-length":
        length = int(value)
got = len(rest)
log = [(time.monotonic(), got)]
while got < length:
    piece = conn.recv(1 << 20)
    if not piece:
        break
    got += len(piece)
    log.append((time.monotonic(), got))
conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
conn.close()
with open(log_path, "w") as out:
    for t, n in log:
        out.write(f"{t:.6f} {n}\n")
