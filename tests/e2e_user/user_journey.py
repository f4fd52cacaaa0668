#!/usr/bin/python3
"""End to end, as a user meets it: the real executable on its own display
and network, a scripted phone on another network namespace, the files
picked through the application's own file dialog, the window read through
the accessibility bus.

usage: user_journey.py EXECUTABLE SCREENSHOT_DIR
Exit 77 (skipped) when not root or a tool is missing.

The outer run makes the two namespaces (../e2e/netns_env.sh) and always
removes them; the inner run, inside the app namespace, owns the display,
the buses, the application and the phone.
"""
import glob
import hashlib
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
NETNS_ENV = os.path.join(HERE, "..", "e2e", "netns_env.sh")
CLOSE_WINDOW = os.path.join(HERE, "..", "e2e", "close_window.py")
PHONE = os.path.join(HERE, "scripted_phone.py")
SKIP = 77

TITLE = "Zelvora Pro · Envio"
MAX_BYTES = 16 << 20
LIMIT = "16 MB"
FORMATS = f"MP3 · WAV • Até {LIMIT} por arquivo"
# One name with an accent and a blank, so its header must be percent-encoded.
# The first, as large as the target takes, is the one held mid-body: the
# app hands it over in pieces of some megabytes, and only a few fit into
# the socket buffers, so its percentage stays below 100 while it is held.
GOOD_FILES = {"Canção nova.mp3": MAX_BYTES, "b.wav": 300_001}
TOO_BIG = ("grande.mp3", MAX_BYTES + 1)
SLOW = ("lento.mp3", 1 << 20)
# The batch cancelled during its first file and sent again: every one as
# large as the target takes, so whichever the dialog puts first is still
# on its way while the phone holds its body.
CANCELLED = ["um.mp3", "dois.wav", "tres.mp3"]
WAITING = "Aguardando confirmação do Android."
START_FAILED = "Não foi possível anunciar o computador na rede."
# "320 KB de 977 KB", then " · 85 MB/s" and the time left once known.
FIGURES = re.compile(r"\d+(,\d)? (B|KB|MB|GB) de (?P<total>\d+(,\d)? (B|KB|MB|GB))( · .+)?")


# The window's reader once it exists, so that a failure can show the tree.
SCREEN: list = []


class Failure(Exception):
    pass


def log(message: str) -> None:
    print(message, flush=True)


def wait_for(what: str, condition, timeout: float, interval: float = 0.1):
    """Polls condition until it gives a true value; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def encode_component(name: str) -> str:
    return urllib.parse.quote(name, safe="-_.!~*'()")


# --- the outer run -----------------------------------------------------------


def outer(exe: str, shots: str, script: str = os.path.abspath(__file__),
          extra: tuple = ()) -> int:
    """Checks the tools, makes the namespaces and runs `script` --inner in
    the app namespace with the journey's arguments and then `extra`."""
    if os.geteuid() != 0:
        log("SKIPPED: network namespaces and a private avahi-daemon need root")
        return SKIP
    tools = ["ip", "unshare", "dbus-daemon", "dbus-send", "avahi-daemon", "Xvfb", "xdotool",
             "import"]
    for tool in tools:
        if shutil.which(tool) is None:
            log(f"SKIPPED: {tool} is not installed")
            return SKIP
    if not os.access("/usr/libexec/at-spi-bus-launcher", os.X_OK):
        log("SKIPPED: at-spi-bus-launcher (at-spi2-core) is not installed")
        return SKIP
    for module, probe in (("python3-zeroconf", "import zeroconf"),
                          ("python3-pyatspi", "import gi; gi.require_version('Atspi', '2.0'); "
                                              "from gi.repository import Atspi; import pyatspi")):
        if subprocess.run(["/usr/bin/python3", "-c", probe], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL,
                          env={"PATH": os.environ.get("PATH", "")}).returncode != 0:
            log(f"SKIPPED: Debian's {module} is not installed")
            return SKIP

    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="zpe-journey.")
    net = os.path.join(work, "net")
    inner_process = None

    def terminate(signum, frame):
        raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, terminate)
    signal.signal(signal.SIGINT, terminate)
    try:
        subprocess.run([NETNS_ENV, "up", net], check=True, timeout=30)
        env_vars = dict(line.split("=", 1) for line in open(os.path.join(net, "env")).read().split())
        inner_process = subprocess.Popen(
            [NETNS_ENV, "exec", net, "app", "/usr/bin/python3", script,
             "--inner", exe, shots, work, env_vars["NS_PEER"], env_vars["ADDR_PEER"], *extra])
        return inner_process.wait(timeout=240)
    except subprocess.TimeoutExpired:
        log("FAIL: the journey did not end within 240 s")
        return 1
    finally:
        if inner_process is not None and inner_process.poll() is None:
            inner_process.terminate()
            try:
                inner_process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                inner_process.kill()
                inner_process.wait()
        subprocess.run([NETNS_ENV, "down", net], timeout=60)
        shutil.rmtree(work, ignore_errors=True)


# --- the inner run: processes ---------------------------------------------------


class Processes:
    """Everything the inner run starts, ended in reverse order by its id."""

    def __init__(self):
        self.started: list[subprocess.Popen] = []

    def start(self, args, **kwargs) -> subprocess.Popen:
        process = subprocess.Popen(args, **kwargs)
        self.started.append(process)
        return process

    def end_all(self) -> None:
        for process in reversed(self.started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


class PhoneLink:
    """The scripted phone's event lines, read on a thread of their own."""

    def __init__(self, process: subprocess.Popen):
        self.process = process
        self.events: "queue.Queue[dict]" = queue.Queue()
        self.seen: list[dict] = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self) -> None:
        for line in self.process.stdout:
            try:
                event = json.loads(line)
            except ValueError:
                event = {"event": "noise", "line": line.rstrip()}
            self.events.put(event)

    def send(self, command: str) -> None:
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def expect(self, kind: str, timeout: float, match=lambda e: True) -> dict:
        for event in self.seen:
            if event["event"] == kind and match(event):
                self.seen.remove(event)
                return event
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure(f"the phone did not report {kind} within {timeout:.0f} s")
            try:
                event = self.events.get(timeout=left)
            except queue.Empty:
                continue
            if event["event"] == "error":
                raise Failure(f"the phone failed: {event['reason']}")
            if event["event"] == kind and match(event):
                return event
            self.seen.append(event)

    def pending(self, kind: str) -> list[dict]:
        while True:
            try:
                self.seen.append(self.events.get_nowait())
            except queue.Empty:
                break
        return [e for e in self.seen if e["event"] == kind]


# --- the inner run: the window as the accessibility bus shows it -------------


class Screen:
    def __init__(self, pyatspi):
        self.pyatspi = pyatspi

    @staticmethod
    def _walk(root, visit, depth=0):
        """Calls visit(node) on `root` and, where it answers True, on its
        children, to a bounded depth. An accessible that goes away while we
        look ends that branch."""
        if root is None or depth > 40:
            return
        try:
            if not visit(root):
                return
            for i in range(root.childCount):
                Screen._walk(root.getChildAtIndex(i), visit, depth + 1)
        except Exception:
            return

    def _apps(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        return [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]

    def nodes(self):
        """Every accessible of the application that is on screen, as
        (role, name, text, node). Hidden widgets stay in the tree; their
        subtrees are left out here."""
        found = []

        def visit(node):
            role = node.getRoleName()
            if role != "application" and \
                    not node.getState().contains(self.pyatspi.STATE_SHOWING):
                return False
            text = ""
            try:
                text = node.queryText().getText(0, -1)
            except NotImplementedError:
                pass
            found.append((role, node.name or "", text, node))
            return True

        for app in self._apps():
            try:
                frames = [app.getChildAtIndex(i) for i in range(app.childCount)]
            except Exception:
                continue
            if any((f is not None and TITLE in (f.name or "")) for f in frames):
                self._walk(app, visit)
        return found

    def texts(self):
        """What the window's labels read. A label's words reach the bus as
        its name, its description or its text, depending on how the view
        names it; all three count."""
        found = []
        for role, name, text, node in self.nodes():
            if role != "label":
                continue
            try:
                description = node.description or ""
            except Exception:
                description = ""
            found.extend(t for t in (name, description, text) if t)
        return found

    def label_names(self):
        """The accessible names of the labels on screen: what a screen
        reader announces for each."""
        return [name for role, name, text, node in self.nodes() if role == "label"]

    def unreadable(self, expected):
        """Of the texts the window shows, those that no label on screen has
        as its name; and any picture on screen that has a name (the icons
        are decoration), and any button without one."""
        names = self.label_names()
        problems = [f"no label reads {text!r}" for text in expected if text not in names]
        for role, name, text, node in self.nodes():
            if role in ("image", "icon") and name:
                problems.append(f"the decorative {role} is named {name!r}")
            if role == "push button" and not name:
                problems.append("a button has no name")
        return problems

    def roles_named(self, role: str):
        return [name for r, name, text, node in self.nodes() if r == role]

    def progress(self):
        """The progress block as a reader finds it: the percentages and
        figures lines that labels are named by, and the cancel button."""
        names = self.label_names()
        cancel = self.button("Cancelar") or self.button("Cancelar restantes")
        return {
            "percent": [int(n[:-1]) for n in names if re.fullmatch(r"\d{1,3}%", n)],
            "figures": [n for n in names if FIGURES.fullmatch(n)],
            "cancel": None if cancel is None else (cancel.name, self.enabled(cancel)),
        }

    def showing(self, prefix: str):
        for text in self.texts():
            if text.startswith(prefix):
                return text
        return None

    def result_lines(self):
        for role, name, text, node in self.nodes():
            if role == "list" and name == "Resultados do envio":
                try:
                    if not node.getState().contains(self.pyatspi.STATE_SHOWING):
                        return []
                    return [node.getChildAtIndex(i).name for i in range(node.childCount)]
                except Exception:
                    return None
        return None

    def list_rows(self, list_name: str):
        """The rows of the list on screen named list_name as (name,
        description); None while no such list shows."""
        for role, name, text, node in self.nodes():
            if role == "list" and name == list_name:
                try:
                    rows = [node.getChildAtIndex(i) for i in range(node.childCount)]
                    return [(row.name, row.description) for row in rows]
                except Exception:
                    return None
        return None

    def question(self, text: str):
        """The message box on screen that asks text, found by its words
        wherever the box carries them (its name, description or a label)."""
        for role, name, _, node in self.nodes():
            if role not in ("alert", "dialog"):
                continue
            words = []

            def visit(child):
                try:
                    words.extend([child.name or "", child.description or ""])
                    words.append(child.queryText().getText(0, -1))
                except NotImplementedError:
                    pass
                return True

            self._walk(node, visit)
            if text in words:
                return node
        return None

    def is_default(self, node) -> bool:
        try:
            return node.getState().contains(self.pyatspi.STATE_IS_DEFAULT)
        except Exception:
            return False

    def button(self, label: str):
        for role, name, text, node in self.nodes():
            if role == "push button" and name == label:
                return node
        return None

    def enabled(self, node) -> bool:
        try:
            states = node.getState()
            return states.contains(self.pyatspi.STATE_ENABLED) and \
                states.contains(self.pyatspi.STATE_SENSITIVE)
        except Exception:
            return False

    def centre(self, node):
        extents = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return extents.x + extents.width // 2, extents.y + extents.height // 2

    def dialog(self):
        for role, name, text, node in self.nodes():
            if role in ("dialog", "file chooser"):
                return node
        return None

    def file_name_field(self, dialog):
        """The dialog's one-line file name field: the focused editable text."""
        candidates = []

        def visit(node):
            states = node.getState()
            if node.getRoleName() in ("text", "entry") and \
                    states.contains(self.pyatspi.STATE_EDITABLE) and \
                    states.contains(self.pyatspi.STATE_SHOWING):
                candidates.append((states.contains(self.pyatspi.STATE_FOCUSED), node))
            return True

        self._walk(dialog, visit)
        focused = [node for is_focused, node in candidates if is_focused]
        return focused[0] if focused else None


def dump(screen: Screen) -> str:
    lines = []
    for role, name, text, node in screen.nodes():
        try:
            description = node.description
        except Exception:
            description = ""
        lines.append(f"  {role} {name!r} {description!r} {text!r}")
    return "\n".join(lines)


# --- the inner run: the journey ----------------------------------------------------


def inner(exe: str, shots: str, work: str, ns_peer: str, addr_peer: str) -> int:
    processes = Processes()

    def terminate(signum, frame):
        raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, terminate)
    signal.signal(signal.SIGINT, terminate)
    app_err = os.path.join(work, "app.stderr")
    try:
        return journey(processes, exe, shots, work, ns_peer, addr_peer, app_err)
    except Failure as failure:
        log(f"FAIL: {failure}")
        if SCREEN:
            log("--- the window's accessible tree")
            log(dump(SCREEN[0]))
        for path in sorted(glob.glob(os.path.join(work, "app*.stderr"))):
            log(f"--- {os.path.basename(path)}")
            log(open(path, errors="replace").read())
        return 1
    finally:
        processes.end_all()


def start_desktop(processes, work) -> dict:
    """A display, a session bus and the accessibility bus of the run's own;
    answers the environment of the programs that use them, and sets it in
    this process too, for pyatspi."""
    # A display of its own. X clients reach it through an abstract socket,
    # which belongs to this network namespace: every client runs here too.
    # -nolisten unix: no socket file either, which is shared by every
    # namespace. Another test's server on the same display number would
    # lose its socket file to this one, and its clients would come here.
    # -noreset: by default the server resets when its last client leaves (the
    # accessibility launcher is one), and a client that connects meanwhile,
    # as the application may, is refused.
    read_end, write_end = os.pipe()
    processes.start(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                     "-nolisten", "unix", "-screen", "0", "1280x900x24"], pass_fds=[write_end],
                    stderr=open(os.path.join(work, "xvfb.log"), "w"))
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
        raise Failure("Xvfb did not start")
    display = ":" + number.decode().strip()

    home = os.path.join(work, "home")
    xdg = os.path.join(work, "xdg")
    os.makedirs(home)
    os.mkdir(xdg, 0o700)
    bus = os.path.join(work, "session_bus")
    env = {k: v for k, v in os.environ.items()
           if k not in ("QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP",
                        "DESKTOP_SESSION", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    env.update(DISPLAY=display, XDG_RUNTIME_DIR=xdg, HOME=home,
               XDG_CONFIG_HOME=os.path.join(home, ".config"),
               DBUS_SESSION_BUS_ADDRESS=f"unix:path={bus}")
    bus_log = open(os.path.join(work, "buses.log"), "w")
    processes.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                     f"--address=unix:path={bus}"], env=env, stdout=bus_log, stderr=bus_log)
    wait_for("the session bus", lambda: os.path.exists(bus), 10)
    processes.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                    stdout=bus_log, stderr=bus_log)

    def a11y_bus_ready():
        # Asks whether the launcher holds its name; asking the name itself
        # would have the session bus start a second launcher.
        reply = subprocess.run(["dbus-send", "--session", "--print-reply",
                                "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                               env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
        return reply.returncode == 0 and "boolean true" in reply.stdout

    wait_for("the accessibility bus", a11y_bus_ready, 10)
    os.environ.update(env)  # for pyatspi in this process
    return env


def journey(processes, exe, shots, work, ns_peer, addr_peer, app_err) -> int:
    run_id = os.path.basename(work)
    files_dir = os.path.join(work, "files")
    os.makedirs(files_dir)
    digests = {}
    for name, size in list(GOOD_FILES.items()) + [TOO_BIG, SLOW] + \
            [(n, MAX_BYTES) for n in CANCELLED if n not in GOOD_FILES]:
        data = os.urandom(size)
        with open(os.path.join(files_dir, name), "wb") as f:
            f.write(data)
        digests[name] = hashlib.sha256(data).hexdigest()

    env = start_desktop(processes, work)

    def shot(name):
        path = os.path.join(shots, f"{name}.png")
        subprocess.run(["import", "-window", "root", path], env=env, timeout=20,
                       stderr=subprocess.DEVNULL)
        log(f"screenshot {path}")

    def xdotool(*args):
        return subprocess.run(["xdotool", *args], env=env, timeout=20, check=True,
                              stdout=subprocess.PIPE, text=True).stdout

    # The application, with the accessibility bridge on and the sanitizers
    # set as the test runs want them.
    app_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    app_env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
    app_env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    app = processes.start([exe], env=app_env, stdout=open(os.path.join(work, "app.stdout"), "w"),
                          stderr=open(app_err, "w"))
    log(f"run {run_id}: application pid {app.pid} on display {env['DISPLAY']}")

    import pyatspi  # noqa: E402  (needs the buses above)
    screen = Screen(pyatspi)
    SCREEN.append(screen)

    def app_alive():
        if app.poll() is not None:
            raise Failure(f"the application ended with status {app.returncode}")
        return True

    def expect_readable(what, expected):
        app_alive()
        try:
            wait_for(f"every text of {what} read by name", lambda: not screen.unreadable(expected),
                     10)
        except Failure:
            raise Failure(f"{what}: " + "; ".join(screen.unreadable(expected))) from None

    def expect_state(what, problems, timeout=10):
        """Waits until problems() finds nothing wrong with the window; fails
        with what it found last."""
        found = []

        def fine():
            app_alive()
            found[:] = problems()
            return not found

        try:
            wait_for(what, fine, timeout, 0.2)
        except Failure:
            raise Failure(f"{what}: " + "; ".join(found)) from None

    def batch_problems(name, total, expected_percent, waiting, cancel=None):
        """What a reader misses of a running batch: the progress row
        ("i/total · name"), the percentage (a number, or a test of one),
        the waiting line, the drop zone's text and the cancel button as
        (name, enabled). The file's place in the batch is the one the row
        shows (the file dialog decides the order); at 100 % the cancel
        button follows from it unless given."""
        def check():
            rows = [n for n in screen.label_names()
                    if re.fullmatch(rf"\d+/{total} · {re.escape(name)}", n)]
            if len(rows) != 1:
                return [f"no one label reads the progress row of {name!r} "
                        f"(labels: {screen.label_names()!r})"]
            index = int(rows[0].split("/")[0])
            expected_cancel = cancel or (("Cancelar restantes", True) if index < total
                                         else ("Cancelar", False))
            problems = screen.unreadable(["Envio em andamento", "Pixel 9  →  Músicas",
                                          FORMATS])
            progress = screen.progress()
            percents = progress["percent"]
            if len(percents) != 1 or not (expected_percent(percents[0])
                                          if callable(expected_percent)
                                          else percents[0] == expected_percent):
                problems.append(f"the percentage labels read {percents!r}")
            if progress["cancel"] != expected_cancel:
                problems.append(f"the cancel button is {progress['cancel']!r}, "
                                f"expected {expected_cancel!r}")
            if waiting != (WAITING in screen.label_names()):
                problems.append(f"the waiting line {'is missing' if waiting else 'shows'}")
            for label in ("Selecionar e enviar arquivos", "Desconectar"):
                button = screen.button(label)
                if button is None or screen.enabled(button):
                    problems.append(f"{label!r} is not there disabled")
            return problems
        return check

    def status_is(prefix):
        def check():
            app_alive()
            return screen.showing(prefix)
        return check

    try:
        announced = wait_for(
            "the announced status line",
            status_is("No Android, toque em Importar pelo aplicativo e selecione Mac "), 30, 0.2)
    except Failure as failure:
        if "Estado da conexão" in screen.texts():
            raise Failure(f"{failure}; the status label is on the bus by a fixed name only, "
                          "its words reach no assistive technology (neither its name, "
                          "description nor text carries them)") from None
        raise
    computer = announced[len("No Android, toque em Importar pelo aplicativo e selecione "):-1]
    if not announced.endswith(".") or len(computer) != 8 or not computer[4:].isdigit():
        raise Failure(f"the status line reads {announced!r}")
    log(f"announced as {computer!r}")
    expect_readable("the announced window", [computer, announced,
                                             "Conecte um destino para soltar arquivos",
                                             "Envio de arquivos"])
    window = wait_for("the window", lambda: xdotool("search", "--onlyvisible", "--name",
                                                     "Zelvora Pro").split(), 10)[0]
    shot("01-announced")

    # The phone: finds the computer, greets, announces its target.
    phone_process = processes.start(
        ["ip", "netns", "exec", ns_peer, "/usr/bin/python3", PHONE, addr_peer, "30"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    phone = PhoneLink(phone_process)
    added = phone.expect("added", 20)
    if added["name"] != computer:
        raise Failure(f"the phone found {added['name']!r}, the window shows {computer!r}")
    target = phone.expect("target_sent", 20)
    wait_for("the target on the status line", status_is("Pixel 9  →  Músicas"), 15)
    wait_for("the formats line", lambda: FORMATS in screen.texts(), 10)
    expect_readable("the window with a target", [
        computer, "Pixel 9  →  Músicas", FORMATS,
        "Arraste e solte os arquivos aqui para enviar"])
    shot("02-target")

    def pick(paths, screenshot):
        select = wait_for("an enabled select button",
                          lambda: (lambda b: b if b is not None and screen.enabled(b) else None)(
                              screen.button("Selecionar e enviar arquivos")), 15)
        xdotool("windowfocus", "--sync", window)
        x, y = screen.centre(select)
        xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        dialog = wait_for("the file dialog", screen.dialog, 15)
        field = wait_for("the focused file name field", lambda: screen.file_name_field(dialog), 10)
        typed = " ".join(f'"{p}"' for p in paths)
        xdotool("type", "--delay", "15", typed)

        def field_text():
            try:
                return field.queryText().getText(0, -1)
            except Exception:
                return None

        try:
            wait_for("the typed names in the field", lambda: field_text() == typed, 10)
        except Failure:
            # Some keyboard set-ups turn non-ASCII keys into other symbols;
            # what is tested here is the application, not xdotool's keymap.
            log(f"typing gave {field_text()!r}; setting the field's text instead")
            field.queryEditableText().setTextContents(typed)
            wait_for("the names in the field", lambda: field_text() == typed, 10)
        shot(screenshot)
        for _ in range(3):
            xdotool("key", "Return")
            try:
                wait_for("the file dialog to close", lambda: screen.dialog() is None, 3)
                return
            except Failure:
                continue
        raise Failure("the file dialog stayed open after Return")

    # First batch: two good files and one over the size limit. The phone
    # holds the first file's body part-way and each reply, so that every
    # state of the progress block stays on screen until it has been read.
    good = list(GOOD_FILES)
    phone.send(f"hold {encode_component(good[0])}=body+reply,{encode_component(good[1])}=reply")
    phone.expect("planned", 5)
    picked = [os.path.join(files_dir, n) for n in (good[0], TOO_BIG[0], good[1])]
    pick(picked, "03-dialog")
    expected_lines = {f"{good[0]} · Recebido", f"{good[1]} · Recebido",
                      f"{TOO_BIG[0]} · O limite por arquivo é de {LIMIT}."}

    def figures_problems(check):
        # Under 100 % the line says how much of the file is out.
        def with_figures():
            problems = check()
            figures = screen.progress()["figures"]
            if len(figures) != 1 or FIGURES.fullmatch(figures[0])["total"] != LIMIT:
                problems.append(f"the figures labels read {figures!r}, expected one "
                                f"of … de {LIMIT}")
            return problems
        return with_figures

    # The holds come in the dialog's order of the files. At 100 % a file
    # before the last lets the rest of the batch be stopped; the last
    # leaves nothing to cancel.
    by_name = {encode_component(n): n for n in good}
    cancels = []
    for _ in range(3):
        held = phone.expect("held", 20)
        name, point = by_name[held["file_name"]], held["point"]
        if point == "body":
            expect_state(f"the window while {name} is on its way", figures_problems(
                batch_problems(name, 3, lambda p: p < 100, False, ("Cancelar", True))))
            log(f"sending: {screen.progress()!r}")
            shot("03a-sending")
        else:
            expect_state(f"the window awaiting the reply for {name}",
                         batch_problems(name, 3, 100, True))
            cancels.append(screen.progress()["cancel"])
            shot(f"03b-waiting-{len(cancels)}")
        phone.send("release")
    log(f"cancel buttons while awaiting the replies: {cancels!r}")

    def batch_done():
        app_alive()
        lines = screen.result_lines()
        select = screen.button("Selecionar e enviar arquivos")
        if lines and set(lines) == expected_lines and select is not None and screen.enabled(select):
            return lines
        return None

    try:
        lines = wait_for("the result lines of the first batch", batch_done, 30, 0.2)
    except Failure:
        log(f"result lines: {screen.result_lines()!r}")
        raise
    if len(lines) != 3:
        raise Failure(f"expected one line per file, the list holds {lines!r}")
    expect_readable("the window after the first batch", [
        "Pixel 9  →  Músicas", "Arraste e solte os arquivos aqui para enviar"])
    shot("04-first-batch")

    uploads = [phone.expect("upload", 5, lambda e, n=n: e["file_name"] == encode_component(n))
               for n in good]
    for name, upload in zip(good, uploads):
        checks = {
            "method": (upload["method"], "POST"),
            "path": (upload["path"], f"/{target['route']}/upload"),
            "x-upload-session": (upload["session"], target["session"]),
            "Content-Length": (upload["content_length"], os.path.getsize(os.path.join(files_dir, name))),
            "bytes received": (upload["received"], upload["content_length"]),
            "sha256": (upload["sha256"], digests[name]),
            "chunked": (upload["chunked"], False),
        }
        for what, (got, want) in checks.items():
            if got != want:
                raise Failure(f"{name}: {what} is {got!r}, expected {want!r}")
    started = sorted(e["file_name"] for e in phone.pending("upload_started"))
    if started != sorted(encode_component(n) for n in good) or phone.pending("upload"):
        raise Failure(f"the phone saw other uploads than the two good files: {phone.seen!r}")
    phone.seen.clear()
    log("first batch: two files received byte for byte, the large one refused")

    def click(node):
        xdotool("windowfocus", "--sync", window)
        x, y = screen.centre(node)
        xdotool("mousemove", "--sync", str(x), str(y), "click", "1")

    def check_uploads(names, uploads):
        for name, upload in zip(names, uploads):
            checks = {
                "Content-Length": (upload["content_length"],
                                   os.path.getsize(os.path.join(files_dir, name))),
                "bytes received": (upload["received"], upload["content_length"]),
                "sha256": (upload["sha256"], digests[name]),
            }
            for what, (got, want) in checks.items():
                if got != want:
                    raise Failure(f"{name}: {what} is {got!r}, expected {want!r}")

    # A batch cancelled during its first file: that file and the two after
    # it are not sent, and the button beside their summary sends exactly
    # those again. The dialog decides which file is first, so the phone is
    # set to hold the body of each and forgets the rest once one is held.
    retried = CANCELLED
    by_name = {encode_component(n): n for n in retried}
    phone.send("hold " + ",".join(f"{encode_component(n)}=body" for n in retried))
    phone.expect("planned", 5)
    pick([os.path.join(files_dir, n) for n in retried], "04a-dialog-cancel")
    first = by_name[phone.expect("held", 20)["file_name"]]
    phone.send("forget")
    phone.expect("forgotten", 5)
    expect_state(f"the window while {first} is on its way", figures_problems(
        batch_problems(first, 3, lambda p: p < 100, False, ("Cancelar", True))))
    if f"1/3 · {first}" not in screen.label_names():
        raise Failure(f"the held {first} is not the first of the batch: "
                      f"{screen.label_names()!r}")
    shot("04b-before-cancel")
    click(screen.button("Cancelar"))
    not_sent_summary = "3 arquivos não enviados"

    def cancelled_batch():
        app_alive()
        summary = screen.label_names()
        retry = screen.button("Enviar de novo")
        rows = screen.list_rows("Arquivos não enviados")
        if not_sent_summary in summary and retry is not None and screen.enabled(retry) and \
                rows is not None and sorted(name for name, _ in rows) == sorted(retried) and \
                rows[0][0] == first:
            return retry
        return None

    try:
        retry = wait_for("the files not sent and their button", cancelled_batch, 15, 0.2)
    except Failure:
        log(f"labels: {screen.label_names()!r}; "
            f"not sent: {screen.list_rows('Arquivos não enviados')!r}")
        raise
    phone.send("release")
    cut = phone.expect("upload", 15, lambda e: e["file_name"] == encode_component(first))
    if not 0 < cut["received"] < cut["content_length"]:
        raise Failure(f"the cancelled upload reached the phone whole: {cut!r}")
    started = [e["file_name"] for e in phone.pending("upload_started")]
    if started != [encode_component(first)]:
        raise Failure(f"the cancelled batch started the uploads {started!r}")
    rows = screen.list_rows("Resultados do envio") or []
    if not rows or any(description != "não enviado" for _, description in rows):
        raise Failure(f"after the cancel the result rows read {rows!r}")
    log(f"cancelled at {cut['received']} of {cut['content_length']} bytes; rows {rows!r}")
    phone.seen.clear()
    shot("04c-not-sent")

    click(retry)
    retried_lines = sorted((f"{n} · Recebido", "enviado") for n in retried)

    def retry_done():
        app_alive()
        select = screen.button("Selecionar e enviar arquivos")
        rows = screen.list_rows("Resultados do envio")
        if rows and sorted(rows) == retried_lines and len(rows) == 3 and \
                select is not None and screen.enabled(select):
            return True
        return None

    try:
        wait_for("the result rows of the files sent again", retry_done, 30, 0.2)
    except Failure:
        log(f"result rows: {screen.list_rows('Resultados do envio')!r}")
        raise
    if not_sent_summary in screen.label_names() or screen.button("Enviar de novo") is not None \
            or screen.list_rows("Arquivos não enviados") is not None:
        raise Failure(f"the files not sent still show after they arrived: {dump(screen)}")
    check_uploads(retried, [phone.expect("upload", 5, lambda e, n=n: e["file_name"] ==
                                         encode_component(n)) for n in retried])
    started = sorted(e["file_name"] for e in phone.pending("upload_started"))
    if started != sorted(encode_component(n) for n in retried) or phone.pending("upload"):
        raise Failure(f"sending again gave other uploads than the three files: {phone.seen!r}")
    phone.seen.clear()
    shot("04d-sent-again")
    log("sent again: the three files not sent arrived byte for byte")

    # "Desconectar" ends the phone's control connection: the phone sees it
    # closed, the window goes back to pointing at the computer's name, and
    # the phone can connect again.
    disconnect = wait_for("an enabled Desconectar button",
                          lambda: (lambda b: b if b is not None and screen.enabled(b) else None)(
                              screen.button("Desconectar")), 10)
    click(disconnect)
    phone.expect("control_closed", 10)
    announced_now = "No Android, toque em Importar pelo aplicativo e selecione " + computer + "."

    def disconnected_problems():
        problems = []
        if announced_now not in screen.texts():
            problems.append(f"the status line is not {announced_now!r}: {screen.texts()!r}")
        if screen.button("Desconectar") is not None:
            problems.append("Desconectar still shows")
        return problems

    expect_state("the window after Desconectar", disconnected_problems)
    shot("04e-disconnected")
    phone.send("reconnect")
    phone.expect("target_sent", 10)
    wait_for("the target on the status line again", status_is("Pixel 9  →  Músicas"), 15)
    log("Desconectar: the phone saw its connection closed, and connected again")

    # Second batch: the phone drops the control connection mid-upload.
    phone.send("drop-during-next-upload")
    phone.expect("armed", 5)
    pick([os.path.join(files_dir, SLOW[0])], "05-dialog-slow")
    started = phone.expect("upload_started", 15)
    if started["file_name"] != encode_component(SLOW[0]):
        raise Failure(f"the phone's slow upload is {started!r}")
    phone.expect("control_dropped", 15)
    shot("06-control-dropped")
    announced_again = "No Android, toque em Importar pelo aplicativo e selecione " + computer + "."

    def slow_done():
        app_alive()
        lines = screen.result_lines() or []
        ours = [line for line in lines if line.startswith(SLOW[0] + " · ")]
        if ours and announced_again in screen.texts() and screen.button("Cancelar") is None:
            return lines
        return None

    try:
        lines = wait_for("the slow upload's result and the announced status", slow_done, 30, 0.2)
    except Failure:
        log(f"result lines: {screen.result_lines()!r}; "
            f"labels: {screen.texts()!r}")
        raise
    log(f"after the phone left: result lines {lines!r}")
    slow_upload = phone.expect("upload", 15)
    log(f"the phone received {slow_upload['received']} of {slow_upload['content_length']} bytes "
        "of the slow file")
    shot("07-after-drop")

    # The user closes the window: the application ends cleanly and withdraws
    # its announcement.
    subprocess.run(["/usr/bin/python3", CLOSE_WINDOW, window], env=env, check=True, timeout=10)
    try:
        status = app.wait(timeout=20)
    except subprocess.TimeoutExpired:
        raise Failure("the application kept running 20 s after its window closed")
    if status != 0:
        raise Failure(f"the application ended with status {status}")
    phone.expect("removed", 10, lambda e: e["name"] == computer)
    log("the announcement was withdrawn")
    phone.send("quit")
    phone_process.wait(timeout=10)

    def clean_stderr(path):
        # Nothing reaches stderr in normal operation: no warning of ours or
        # of the toolkit's, and no sanitizer report.
        report = open(path, errors="replace").read()
        if report:
            raise Failure(f"the application wrote to stderr ({os.path.basename(path)}):\n"
                          f"{report[:4000]}")

    clean_stderr(app_err)

    # Another start, to close the window while a batch runs: the phone
    # holds its reply, the window asks, staying keeps the batch, and leaving
    # ends the application and the upload with it.
    asked_err = os.path.join(work, "app-asked.stderr")
    app = processes.start([exe], env=app_env, stdout=subprocess.DEVNULL,
                          stderr=open(asked_err, "w"))
    log(f"application pid {app.pid} for the close question")
    announced = wait_for("the announced status line of the second start", status_is(
        "No Android, toque em Importar pelo aplicativo e selecione Mac "), 30, 0.2)
    computer = announced[len("No Android, toque em Importar pelo aplicativo e selecione "):-1]
    window = wait_for("the window", lambda: xdotool("search", "--onlyvisible", "--name",
                                                     "Zelvora Pro").split(), 10)[0]
    phone_process = processes.start(
        ["ip", "netns", "exec", ns_peer, "/usr/bin/python3", PHONE, addr_peer, "30"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    phone = PhoneLink(phone_process)
    phone.expect("added", 20, lambda e: e["name"] == computer)
    phone.expect("target_sent", 20)
    wait_for("the target on the status line", status_is("Pixel 9  →  Músicas"), 15)
    held_name = good[1]
    phone.send(f"hold {encode_component(held_name)}=reply")
    phone.expect("planned", 5)
    pick([os.path.join(files_dir, held_name)], "09-dialog-held")
    phone.expect("held", 20, lambda e: e["file_name"] == encode_component(held_name))
    expect_state(f"the window awaiting the reply for {held_name}",
                 batch_problems(held_name, 1, 100, True))
    question_text = "Um envio está em andamento."

    def ask():
        subprocess.run(["/usr/bin/python3", CLOSE_WINDOW, window], env=env, check=True,
                       timeout=10)
        box = wait_for("the close question", lambda: app_alive() and
                       screen.question(question_text), 10)
        leave, stay = screen.button("Sair e cancelar"), screen.button("Continuar enviando")
        if leave is None or stay is None or not screen.enabled(leave) or \
                not screen.enabled(stay):
            raise Failure(f"the close question's buttons are not both there: {dump(screen)}")
        if not screen.is_default(stay) or screen.is_default(leave):
            raise Failure("the close question's default answer is not to keep sending")
        return box, leave

    ask()
    shot("10-close-question")
    # Escape, in the question's own window, answers "Continuar enviando".
    box_windows = wait_for("the question's window", lambda: [
        w for w in xdotool("search", "--onlyvisible", "--name", "Zelvora Pro").split()
        if w != window], 10)
    xdotool("windowfocus", "--sync", box_windows[0])
    xdotool("key", "Escape")
    wait_for("the close question to go", lambda: app_alive() and
             screen.question(question_text) is None, 10)
    time.sleep(0.5)  # a window that was about to close has done so by now
    app_alive()
    if xdotool("search", "--onlyvisible", "--name", "Zelvora Pro").split() != [window]:
        raise Failure("the window did not stay after the answer to keep sending")
    expect_state("the batch kept after staying", batch_problems(
        held_name, 1, 100, True, screen.progress()["cancel"]))
    if phone.pending("upload_aborted"):
        raise Failure("the upload ended although the user chose to keep sending")
    shot("11-kept-sending")

    _, leave = ask()
    click(leave)
    try:
        status = app.wait(timeout=20)
    except subprocess.TimeoutExpired:
        raise Failure("the application kept running 20 s after the answer to leave")
    if status != 0:
        raise Failure(f"the application left with status {status}")
    phone.send("release")
    phone.expect("upload_aborted", 10, lambda e: e["file_name"] == encode_component(held_name))
    phone.expect("removed", 10, lambda e: e["name"] == computer)
    log("leaving during a batch: status 0, the upload aborted, the announcement withdrawn")
    phone.send("quit")
    phone_process.wait(timeout=10)
    clean_stderr(asked_err)

    # Another start, on a computer whose system bus has no DNS-SD daemon
    # (the test's session bus stands in for it): the window says it cannot
    # announce, and says it as an alert.
    unannounced_err = os.path.join(work, "app-unannounced.stderr")
    app = processes.start([exe], env=dict(app_env, DBUS_SYSTEM_BUS_ADDRESS=env["DBUS_SESSION_BUS_ADDRESS"]),
                          stdout=subprocess.DEVNULL, stderr=open(unannounced_err, "w"))
    log(f"application pid {app.pid} without a DNS-SD daemon")

    def failure_problems():
        problems = screen.unreadable(["Envio de arquivos",
                                      "Conecte um destino para soltar arquivos"])
        if not any(re.fullmatch(r"Mac \d{4}", n) for n in screen.label_names()):
            problems.append("no label reads the computer's name")
        alerts = screen.roles_named("alert")
        if alerts != [START_FAILED]:
            problems.append(f"the alerts read {alerts!r}, expected [{START_FAILED!r}]")
        if START_FAILED in screen.label_names():
            problems.append("the failure is also an ordinary label")
        if screen.showing("No Android") or screen.showing("Preparando"):
            problems.append("a status line shows beside the failure")
        return problems

    expect_state("the start-up failure", failure_problems, 20)
    shot("08-start-failed")
    window = wait_for("the window", lambda: xdotool("search", "--onlyvisible", "--name",
                                                     "Zelvora Pro").split(), 10)[0]
    subprocess.run(["/usr/bin/python3", CLOSE_WINDOW, window], env=env, check=True, timeout=10)
    try:
        status = app.wait(timeout=20)
    except subprocess.TimeoutExpired:
        raise Failure("the unannounced application kept running 20 s after its window closed")
    if status != 0:
        raise Failure(f"the unannounced application ended with status {status}")
    clean_stderr(unannounced_err)
    log("PASS")
    return 0


def main() -> int:
    if len(sys.argv) == 7 and sys.argv[1] == "--inner":
        return inner(*sys.argv[2:])
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    return outer(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))


if __name__ == "__main__":
    sys.exit(main())
