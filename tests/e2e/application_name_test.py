#!/usr/bin/python3
"""The application's names as the desktop reads them: the real executable
on a display and accessibility bus of its own. On the accessibility bus the
application is "Zelvora Pro · Envio"; the names that must stay fixed do: the
window's WM_CLASS is the executable's, and the single-instance socket in the
runtime folder is zelvora-pro-envio.socket.

usage: application_name_test.py EXECUTABLE
Exit 77 (skipped) when a tool is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
TITLE = "Zelvora Pro · Envio"
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def wait_for(condition, timeout: float, interval: float = 0.1):
    """The first true answer of condition() within timeout seconds, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        answer = condition()
        if answer:
            return answer
        time.sleep(interval)
    return None


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    exe = os.path.abspath(sys.argv[1])
    for tool in ("Xvfb", "dbus-daemon", "dbus-send", "xdotool", "xprop"):
        if shutil.which(tool) is None:
            print(f"SKIPPED: {tool} is not installed")
            return SKIP
    if not os.access(LAUNCHER, os.X_OK):
        print("SKIPPED: at-spi-bus-launcher (at-spi2-core) is not installed")
        return SKIP
    probe = "import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi"
    if subprocess.run(["/usr/bin/python3", "-c", probe], stderr=subprocess.DEVNULL).returncode:
        print("SKIPPED: Debian's gir1.2-atspi-2.0 is not installed")
        return SKIP

    work = tempfile.mkdtemp(prefix="zpe-names.")
    started = []

    def start(args, **kwargs):
        process = subprocess.Popen(args, **kwargs)
        started.append(process)
        return process

    try:
        return run(exe, work, start)
    finally:
        for process in reversed(started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(work, ignore_errors=True)


def fail(message: str, work: str) -> int:
    log = os.path.join(work, "app.log")
    if os.path.exists(log):
        print("--- application output\n" + open(log, errors="replace").read())
    print(f"FAIL: {message}")
    return 1


def run(exe: str, work: str, start) -> int:
    read_end, write_end = os.pipe()
    start(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp", "-screen", "0",
           "1024x768x24"], pass_fds=[write_end], stderr=open(os.path.join(work, "xvfb.log"), "w"))
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 15
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        piece = os.read(read_end, 16)
        if not piece:
            break
        number += piece
    os.close(read_end)
    if not number.strip():
        return fail("Xvfb did not start", work)

    xdg = os.path.join(work, "xdg")
    home = os.path.join(work, "home")
    os.mkdir(xdg, 0o700)
    os.mkdir(home)
    bus = os.path.join(work, "session_bus")
    env = {k: v for k, v in os.environ.items()
           if k not in ("QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "WAYLAND_DISPLAY",
                        "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP")}
    env.update(DISPLAY=":" + number.decode().strip(), XDG_RUNTIME_DIR=xdg, HOME=home,
               DBUS_SESSION_BUS_ADDRESS=f"unix:path={bus}",
               # No DNS-SD daemon: the window says so, and the names stay the same.
               DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={work}/no-bus")
    buses = open(os.path.join(work, "buses.log"), "w")
    start(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address=unix:path={bus}"],
          env=env, stdout=buses, stderr=buses)
    if not wait_for(lambda: os.path.exists(bus), 10):
        return fail("the session bus did not start", work)
    start([LAUNCHER, "--launch-immediately"], env=env, stdout=buses, stderr=buses)

    def a11y_bus_ready():
        reply = subprocess.run(["dbus-send", "--session", "--print-reply",
                                "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                               env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True, timeout=10)
        return reply.returncode == 0 and "boolean true" in reply.stdout

    if not wait_for(a11y_bus_ready, 10):
        return fail("the accessibility bus did not start", work)
    os.environ.update(env)  # for Atspi in this process

    app = start([exe], env=dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"),
                stdout=open(os.path.join(work, "app.log"), "w"), stderr=subprocess.STDOUT)

    import gi  # noqa: E402  (needs the buses above)
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi  # noqa: E402

    def ours():
        """The application on the bus whose process is ours, once its window is there."""
        if app.poll() is not None:
            return None
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            node = desktop.get_child_at_index(i)
            try:
                if node and node.get_process_id() == app.pid and node.get_child_count() > 0:
                    return node
            except gi.repository.GLib.Error:
                continue
        return None

    node = wait_for(ours, 30, 0.25)
    if node is None:
        return fail("the application did not appear on the accessibility bus", work)
    name = node.get_name()
    if name != TITLE:
        return fail(f"the accessibility bus names the application {name!r}", work)
    frame = node.get_child_at_index(0).get_name()
    if frame != TITLE:
        return fail(f"the accessibility bus names its window {frame!r}", work)

    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)],
                            env=env, stdout=subprocess.PIPE, text=True, timeout=10).stdout.split()
    if not window:
        return fail("no window of the application is on the display", work)
    wm_class = subprocess.run(["xprop", "-id", window[0], "WM_CLASS"], env=env,
                              stdout=subprocess.PIPE, text=True, timeout=10).stdout.strip()
    if wm_class != 'WM_CLASS(STRING) = "Zelvora_Pro_Envio", "Zelvora_Pro_Envio"':
        return fail(f"the window's class changed: {wm_class}", work)
    runtime = sorted(os.listdir(xdg))
    if "zelvora-pro-envio.socket" not in runtime:
        return fail(f"no zelvora-pro-envio.socket in the runtime folder: {runtime}", work)

    print(f"application {name!r}, window {frame!r}, {wm_class}, runtime folder {runtime}")
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
