#!/usr/bin/python3
"""End to end, a folder dragged onto the window as from a file manager: the
real executable on its own display and network, the scripted phone on
another network namespace, a drag source of the tests' own (drag_source)
that the pointer drags from with xdotool, the window read through the
accessibility bus.

The folder holds files at two depths, a file the target does not take, a
hidden one and a link to one of its own folders. The phone must receive the
files it takes, in reading order, byte for byte, each under its base name,
and the window's result lines must name each by its path from the folder's
parent.

usage: folder_drop_journey.py EXECUTABLE DRAG_SOURCE SCREENSHOT_DIR
Exit 77 (skipped) when not root or a tool is missing.
"""
import glob
import hashlib
import os
import select
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from user_journey import (CLOSE_WINDOW, PHONE, SCREEN, SKIP, Failure, PhoneLink,  # noqa: E402
                          Processes, Screen, dump, encode_component, log, outer,
                          start_desktop, wait_for)

ANNOUNCED = "No Android, toque em Importar pelo aplicativo e selecione Mac "
DROP_ZONE = "Área para soltar arquivos"
# What the folder holds, each with a size of its own (and random bytes), and
# what the phone's target takes of it (".mp3,.wav") in reading order: each
# folder's entries in natural order, case aside, a folder's files where the
# folder stands. "b-side" comes before "CD1" only when case is set aside; "2"
# before "10" only when numbers count as numbers.
FOLDER = "Álbum"
CONTENTS = {
    "Álbum/CD1/01 Faixa.mp3": 180_001,
    "Álbum/CD2/01 Faixa.mp3": 120_002,
    "Álbum/CD1/10 Fim.mp3": 90_003,
    "Álbum/CD1/2 Meio.mp3": 150_004,
    "Álbum/b-side.wav": 60_005,
    "Álbum/capa.jpg": 30_006,
    "Álbum/.oculto.mp3": 20_007,
}
# A link to a folder is not followed: CD1's files come once.
LINKS = {"Álbum/Atalho": "CD1"}
EXPECTED = ["Álbum/b-side.wav", "Álbum/CD1/01 Faixa.mp3", "Álbum/CD1/2 Meio.mp3",
            "Álbum/CD1/10 Fim.mp3", "Álbum/CD2/01 Faixa.mp3"]
SOURCE_SIZE = (160, 120)
SCREEN_SIZE = (1280, 900)


def read_line(process: subprocess.Popen, timeout: float) -> str:
    """The next line the process prints, within timeout."""
    deadline = time.monotonic() + timeout
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
            raise Failure(f"the drag source said nothing within {timeout:.0f} s "
                          f"(so far {line!r})")
        piece = os.read(process.stdout.fileno(), 1)
        if not piece:
            raise Failure(f"the drag source ended (status {process.poll()}) after {line!r}")
        line += piece
    return line.decode().strip()


def inner(exe, shots, work, ns_peer, addr_peer, drag_source) -> int:
    processes = Processes()

    def terminate(signum, frame):
        raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, terminate)
    signal.signal(signal.SIGINT, terminate)
    try:
        return journey(processes, exe, shots, work, ns_peer, addr_peer, drag_source)
    except Failure as failure:
        log(f"FAIL: {failure}")
        if SCREEN:
            log("--- the window's accessible tree")
            log(dump(SCREEN[0]))
        for path in sorted(glob.glob(os.path.join(work, "*.stderr"))):
            log(f"--- {os.path.basename(path)}")
            log(open(path, errors="replace").read())
        return 1
    finally:
        processes.end_all()


def journey(processes, exe, shots, work, ns_peer, addr_peer, drag_source) -> int:
    files_dir = os.path.join(work, "files")
    digests = {}
    for relative, size in CONTENTS.items():
        path = os.path.join(files_dir, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = os.urandom(size)
        with open(path, "wb") as f:
            f.write(data)
        digests[relative] = hashlib.sha256(data).hexdigest()
    for relative, points_at in LINKS.items():
        os.symlink(points_at, os.path.join(files_dir, relative))

    env = start_desktop(processes, work)

    def shot(name):
        path = os.path.join(shots, f"{name}.png")
        subprocess.run(["import", "-window", "root", path], env=env, timeout=20,
                       stderr=subprocess.DEVNULL)
        log(f"screenshot {path}")

    def xdotool(*args):
        return subprocess.run(["xdotool", *args], env=env, timeout=20, check=True,
                              stdout=subprocess.PIPE, text=True).stdout

    app_err = os.path.join(work, "app.stderr")
    app_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    app_env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
    app_env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    app = processes.start([exe], env=app_env, stdout=subprocess.DEVNULL,
                          stderr=open(app_err, "w"))
    log(f"application pid {app.pid} on display {env['DISPLAY']}")

    import pyatspi  # noqa: E402  (needs the buses above)
    screen = Screen(pyatspi)
    SCREEN.append(screen)

    def app_alive():
        if app.poll() is not None:
            raise Failure(f"the application ended with status {app.returncode}")
        return True

    def status_is(prefix):
        return lambda: app_alive() and screen.showing(prefix)

    announced = wait_for("the announced status line", status_is(ANNOUNCED), 30, 0.2)
    computer = announced[len(ANNOUNCED) - len("Mac "):-1]
    window = wait_for("the window", lambda: xdotool("search", "--onlyvisible", "--name",
                                                     "Zelvora Pro").split(), 10)[0]
    phone_process = processes.start(
        ["ip", "netns", "exec", ns_peer, "/usr/bin/python3", PHONE, addr_peer, "30"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    phone = PhoneLink(phone_process)
    phone.expect("added", 20, lambda e: e["name"] == computer)
    phone.expect("target_sent", 20)
    wait_for("the target on the status line", status_is("Pixel 9  →  Músicas"), 15)

    def open_zone():
        for role, name, text, node in screen.nodes():
            try:
                if name == DROP_ZONE and \
                        node.description == "Arraste e solte os arquivos aqui para enviar":
                    return node
            except Exception:
                continue
        return None

    zone = wait_for("the drop zone open to drops", lambda: app_alive() and open_zone(), 10, 0.2)
    zone_x, zone_y = screen.centre(zone)

    # The source goes beside the window, where the window does not cover it.
    geometry = dict(line.split("=", 1) for line in
                    xdotool("getwindowgeometry", "--shell", window).split())
    right = int(geometry["X"]) + int(geometry["WIDTH"])
    left = right + 40
    if left + SOURCE_SIZE[0] > SCREEN_SIZE[0]:
        left = int(geometry["X"]) - 40 - SOURCE_SIZE[0]
    if left < 0:
        raise Failure(f"no room for the drag source beside the window ({geometry!r})")
    top = int(geometry["Y"]) + 40
    # Its side of the XDND exchange goes to its stderr, shown on a failure.
    source = processes.start([drag_source, str(left), str(top),
                              os.path.join(files_dir, FOLDER)],
                             env=dict(env, QT_LOGGING_RULES="qt.qpa.xdnd=true"),
                             stdout=subprocess.PIPE,
                             stderr=open(os.path.join(work, "drag_source.stderr"), "w"))
    ready = read_line(source, 15).split()
    if ready[0] != "ready":
        raise Failure(f"the drag source said {ready!r}")
    source_x, source_y = int(ready[1]), int(ready[2])
    log(f"dragging from ({source_x}, {source_y}) to the drop zone at ({zone_x}, {zone_y})")
    shot("drop-01-before")

    # Press on the source, move there in steps (the source starts its drag
    # past a few pixels; each step is an XDND position message the zone
    # answers), wait on the zone for its answer, let go.
    xdotool("mousemove", "--sync", str(source_x), str(source_y))
    xdotool("mousedown", "1")
    steps = 25
    for step in range(1, steps + 1):
        x = source_x + (zone_x - source_x) * step // steps
        y = source_y + (zone_y - source_y) * step // steps
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.04)
    for wiggle in (2, 0):
        time.sleep(0.3)
        xdotool("mousemove", str(zone_x + wiggle), str(zone_y))
    time.sleep(0.3)
    xdotool("mouseup", "1")
    ended = read_line(source, 15)
    if ended != "drag ended copy":
        raise Failure(f"the drop was not taken: the drag source says {ended!r}")

    uploads = [phone.expect("upload", 30) for _ in EXPECTED]
    names = [u["file_name"] for u in uploads]
    expected_names = [encode_component(os.path.basename(p)) for p in EXPECTED]
    if names != expected_names:
        raise Failure(f"the phone received {names!r}, expected {expected_names!r}")
    for relative, upload in zip(EXPECTED, uploads):
        if upload["received"] != upload["content_length"] or \
                upload["content_length"] != CONTENTS[relative] or \
                upload["sha256"] != digests[relative]:
            raise Failure(f"{relative} did not arrive byte for byte: {upload!r}")
    log("the phone received, in order: " + ", ".join(EXPECTED))

    expected_lines = [f"{relative} · {upload['reply']}"
                      for relative, upload in zip(EXPECTED, uploads)]

    def batch_over():
        app_alive()
        select_button = screen.button("Selecionar e enviar arquivos")
        lines = screen.result_lines()
        return lines == expected_lines and select_button is not None and \
            screen.enabled(select_button)

    try:
        wait_for("the result lines of the folder", batch_over, 20, 0.2)
    except Failure:
        log(f"result lines: {screen.result_lines()!r}")
        raise
    shot("drop-02-sent")
    time.sleep(0.5)
    others = phone.pending("upload")
    if others:
        raise Failure(f"the phone received more than the folder's files: {others!r}")
    log("result lines: " + "; ".join(expected_lines))

    subprocess.run(["/usr/bin/python3", CLOSE_WINDOW, window], env=env, check=True, timeout=10)
    try:
        status = app.wait(timeout=20)
    except subprocess.TimeoutExpired:
        raise Failure("the application kept running 20 s after its window closed")
    if status != 0:
        raise Failure(f"the application ended with status {status}")
    phone.send("quit")
    phone_process.wait(timeout=10)
    report = open(app_err, errors="replace").read()
    if report:
        raise Failure(f"the application wrote to stderr:\n{report[:4000]}")
    log("PASS")
    return 0


def main() -> int:
    if len(sys.argv) == 8 and sys.argv[1] == "--inner":
        return inner(*sys.argv[2:])
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    exe, drag_source, shots = (os.path.abspath(a) for a in sys.argv[1:])
    if not os.access(drag_source, os.X_OK):
        log(f"SKIPPED: {drag_source} is not built")
        return SKIP
    return outer(exe, shots, os.path.abspath(__file__), (drag_source,))


if __name__ == "__main__":
    sys.exit(main())
