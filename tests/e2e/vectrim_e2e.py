"""Drives the built Vectrim.exe under Wine as a user would.

Used by the end-to-end tests (test_*.py beside this file) and by the
walkthrough of scripts/run.sh. Everything runs inside one Wine session
(scripts/wine-session.sh sets WINEPREFIX and DISPLAY): Vectrim.exe is started
with `wine`, keys and mouse clicks go to it through xdotool (real X input), and
its windows are read through Win32 by winprobe.exe, which runs in the same
prefix.

Standard library only.
"""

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
import unittest

# Work folders made by this process; a test run that is interrupted removes them
# on its way out (a finished test removes its own in tearDown).
_work_folders = []


def work_folder():
    """A new work folder, removed when the run ends: in VECTRIM_E2E_WORK where
    it is set (the build tree's, which outlives the test's Wine session, so
    that VECTRIM_E2E_KEEP=1 has something to keep), else in the temporary
    folder."""
    root = os.environ.get("VECTRIM_E2E_WORK")
    if root:
        os.makedirs(root, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="vectrim-e2e.", dir=root or None)
    _work_folders.append(folder)
    return folder


def _remove_work_folders():
    if os.environ.get("VECTRIM_E2E_KEEP") != "1":
        for folder in _work_folders:
            shutil.rmtree(folder, ignore_errors=True)


def _on_end_signal(number, _frame):
    # Interrupted (Ctrl-C, TERM from the session or CTest's timeout, HUP):
    # no tearDown runs then, so the folders go here; the signal is then
    # taken as it would have been.
    _remove_work_folders()
    signal.signal(number, signal.SIG_DFL)
    os.kill(os.getpid(), number)


def remove_work_folders_when_interrupted():
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, _on_end_signal)


# The program's control ids and message texts, read from its sources
# (vectrim_symbols.py): IDC_FROM_X ... IDC_MM, FIXED_ITEMS_TEXT, MOVE_CAPTION, ...
from vectrim_symbols import *  # noqa: F401,F403 (also for the test files)

COORDINATE_EDITS = (IDC_FROM_X, IDC_FROM_Y, IDC_TO_X, IDC_TO_Y)
KIND_BUTTONS = (IDC_COMPONENTS, IDC_LINES_WIRES, IDC_VIAS, IDC_ALL_ITEMS)

# The characters a coordinate edit takes, and the framework's message when a
# read finds more (only another program can put them there).
TEXT_LIMIT = 8
TOO_LONG_TEXT = framework_message("AFX_IDP_PARSE_STRING_SIZE", TEXT_LIMIT)

# More message boxes than press_and_answer answers after one press.
MAX_MESSAGES = 5

DBU_PER_MIL = 2540
DBU_PER_MM = 100000

# A spot on the screen where no window of the program ever is: the pointer is
# moved there before every click (a click where the pointer already rests can
# be lost when a new window has appeared under it).
POINTER_PARK = (1270, 1015)


class Paths:
    """The built files the tests and the walkthrough work with."""

    def __init__(self, exe, dll, probe, tool, sample):
        self.exe = os.path.abspath(exe)
        self.dll = os.path.abspath(dll)
        self.probe = os.path.abspath(probe)
        self.tool = os.path.abspath(tool)
        self.sample = os.path.abspath(sample)

    @classmethod
    def take_from_argv(cls, argv):
        """Takes the five paths off the end of argv (the rest goes to unittest)."""
        if len(argv) < 6:
            raise SystemExit(
                "usage: %s VECTRIM.EXE DBX32.DLL WINPROBE.EXE DESIGN_TOOL SAMPLE_BOARD [unittest args]"
                % argv[0])
        paths = cls(*argv[1:6])
        del argv[1:6]
        return paths


class HarnessError(AssertionError):
    """Something the harness waited for did not happen."""


def wine_command():
    return [shutil.which("wine") or "wine"]


def keep_wineserver():
    """Keeps the session's wineserver running between Wine programs, so that
    every start of a program costs about a second, not a new server."""
    subprocess.run(["wineserver", "-p"], check=False)


# --------------------------------------------------------------------- probe
class Probe:
    """winprobe.exe in its serving mode: one Wine process for many commands.

    A probe that has ended while it waited for its next command is replaced
    by a new one before that command, at most RESTARTS times, and each end
    is reported on standard error with the probe's exit status and the end
    of its error output. The command then goes to the new probe, which has
    not seen it yet, so nothing is run twice. A probe that ends during a
    command is an error: whether it ran the command is not known."""

    RESTARTS = 2

    def __init__(self, probe_exe, cwd=None):
        self._exe = probe_exe
        self._cwd = cwd or os.path.dirname(probe_exe)
        self._restarts = 0
        self._start()

    def _start(self):
        # Its error output (Wine's errors and the X library's) is kept for
        # the report when it ends.
        self._errors = tempfile.TemporaryFile()
        env = dict(os.environ, WINEDEBUG="-all,err+all")
        self._proc = subprocess.Popen(
            wine_command() + [self._exe, "serve"], cwd=self._cwd, env=env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self._errors,
            text=True, encoding="latin-1", bufsize=1)
        self._lines = queue.Queue()
        self._reader = threading.Thread(target=self._read, args=(self._proc, self._lines), daemon=True)
        self._reader.start()

    @staticmethod
    def _read(proc, lines):
        for line in proc.stdout:
            lines.put(line.rstrip("\r\n"))
        lines.put(None)

    def _ended_while_idle(self):
        """True when the probe has ended while no command was pending: its
        process has exited, or its output has closed (the reader's None)."""
        if self._proc.poll() is not None:
            return True
        try:
            got = self._lines.get_nowait()
        except queue.Empty:
            return False
        if got is None:
            return True
        # A stray line between commands (none is expected): dropped.
        return False

    def _replace(self, when):
        """Reports the probe that has ended and starts a new one."""
        report = self._ended(when)
        if self._restarts >= self.RESTARTS:
            raise report
        self._restarts += 1
        text = "e2e: %s; a new winprobe takes over (%d of %d)" % (report, self._restarts, self.RESTARTS)
        print(text, file=sys.stderr, flush=True)
        # The test goes on and passes, so its output is seldom shown: the
        # whole run's list (VECTRIM_E2E_PROBE_LOG, which scripts/test.sh sets
        # and prints at its end) keeps the report too.
        log = os.environ.get("VECTRIM_E2E_PROBE_LOG")
        if log:
            with open(log, "a", encoding="utf-8") as f:
                f.write("%s (%s)\n" % (text, sys.argv[0]))
        self._release()
        self._start()

    def _send(self, line):
        self._proc.stdin.write(line + "\n")
        self._proc.stdin.flush()

    def cmd(self, *fields, timeout=30.0):
        """Runs one command; returns (status, list of JSON objects printed)."""
        # One line of tab-separated fields: a field that holds either would
        # split the command and leave the answers out of step.
        if any(c in str(f) for f in fields for c in "\t\r\n"):
            raise HarnessError("a probe command's field holds a tab or line end: %r" % (fields,))
        line = "\t".join(str(f) for f in fields)
        if self._ended_while_idle():
            self._replace("while idle, before %r" % line)
        try:
            self._send(line)
        except BrokenPipeError:
            # Ended before the command reached it.
            self._replace("while idle, before %r" % line)
            try:
                self._send(line)
            except BrokenPipeError:
                raise self._ended("before %r" % line) from None
        out = []
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            try:
                got = self._lines.get(timeout=max(left, 0.01))
            except queue.Empty:
                raise HarnessError("winprobe gave no answer to %r in %.0f s" % (line, timeout))
            if got is None:
                raise self._ended("during %r" % line)
            m = re.fullmatch(r"end (-?\d+)", got)
            if m:
                return int(m.group(1)), out
            if got.startswith("{"):
                out.append(json.loads(got))

    def _ended(self, when):
        """The error for a probe that has ended: when, its exit status and
        the end of its error output."""
        try:
            status = self._proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            status = "none yet"
        self._errors.seek(0)
        errors = self._errors.read()[-1000:].decode("latin-1").strip()
        return HarnessError("winprobe ended %s (exit status %s); its error output ends:\n%s"
                            % (when, status, errors or "(nothing)"))

    def _release(self):
        """Closes the files of a probe whose process has ended."""
        # The reader ends at the probe's end of output.
        self._reader.join(5)
        for f in (self._proc.stdin, self._proc.stdout, self._errors):
            try:
                f.close()
            except OSError:
                pass

    def close(self):
        if self._proc.poll() is None:
            try:
                self._send("quit")
                self._proc.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                self._proc.kill()
                self._proc.wait()
        self._release()

    # Convenience wrappers -------------------------------------------------
    def windows(self, all_windows=False):
        return self.cmd("list", "all")[1] if all_windows else self.cmd("list")[1]

    def wait_window(self, title, timeout_ms=15000):
        rc, out = self.cmd("wait", title, timeout_ms, timeout=timeout_ms / 1000 + 10)
        return out[0] if rc == 0 else None

    def wait_gone(self, title, timeout_ms=15000):
        rc, _ = self.cmd("gone", title, timeout_ms, timeout=timeout_ms / 1000 + 10)
        return rc == 0

    def dialog(self):
        rc, out = self.cmd("dialog")
        return out[0] if rc == 0 else None

    def message_boxes(self):
        return self.cmd("msgbox")[1]

    def press_ok(self):
        return self.cmd("press-ok")[0] == 0

    def set_text(self, control_id, text):
        return self.cmd("settext", control_id, text)[0] == 0

    def set_clipboard(self, text):
        """Puts text on the clipboard; its line ends and tabs too, which the
        probe's command lines carry escaped."""
        escaped = text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t")
        return self.cmd("clipboard", escaped)[0] == 0

    def set_position(self, rect):
        return self.cmd("setpos", *rect)[0] == 0


def to_windows_path(path):
    """A Unix path as Wine's drive Z: sees it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# ------------------------------------------------------------------- X input
def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def centre(rect):
    left, top, right, bottom = rect
    return (left + right) // 2, (top + bottom) // 2


def park_pointer():
    xdotool("mousemove", *POINTER_PARK)


def click_at(x, y):
    """A real left click at a screen point, the pointer coming from elsewhere."""
    park_pointer()
    time.sleep(0.05)
    xdotool("mousemove", x, y)
    time.sleep(0.1)
    xdotool("click", 1)


def drag(start, end, steps=8):
    """Presses the left button at start, moves in steps to end, releases."""
    park_pointer()
    time.sleep(0.05)
    xdotool("mousemove", *start)
    time.sleep(0.1)
    xdotool("mousedown", 1)
    time.sleep(0.2)
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        xdotool("mousemove", x, y)
        time.sleep(0.05)
    time.sleep(0.2)
    xdotool("mouseup", 1)
    time.sleep(0.1)
    park_pointer()


def key(*keys):
    for k in keys:
        xdotool("key", "--clearmodifiers", k)
        time.sleep(0.05)


def type_text(text):
    xdotool("type", "--delay", 30, "--", text)


def x_windows_named(title):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    return [int(w) for w in out.split()]


def x_geometry(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def wait_until(predicate, timeout, interval=0.1, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


# ------------------------------------------------------------- the program
class Vectrim:
    """One run of Vectrim.exe in a fresh folder of its own.

    The folder holds copies of Vectrim.exe and (unless with_dll is False) of
    the simulated Dbx32.dll, which the loader finds beside the program, and a
    fresh copy of the sample board, which the simulated host opens
    (VECTRIM_SIM_DESIGN). The simulated host writes a journal of every call
    (VECTRIM_SIM_JOURNAL). The process's current directory is the folder, so
    Posvek.ini lands there.
    """

    def __init__(self, paths, probe, folder=None, with_dll=True, design="sample", dll=None):
        self.paths = paths
        self.probe = probe
        self.folder = folder or work_folder()
        self.exe = os.path.join(self.folder, "Vectrim.exe")
        shutil.copyfile(paths.exe, self.exe)
        if with_dll:
            # dll: another build of the simulated host in place of the standard one.
            shutil.copyfile(dll or paths.dll, os.path.join(self.folder, "Dbx32.dll"))
        self.design = os.path.join(self.folder, "board.design")
        if design == "sample":
            if not os.path.exists(self.design):
                shutil.copyfile(paths.sample, self.design)
        elif design is None:
            self.design = os.path.join(self.folder, "missing.design")
        self.journal = os.path.join(self.folder, "journal.txt")
        self.proc = None

    @property
    def posvek(self):
        return os.path.join(self.folder, "Posvek.ini")

    def start(self, output=subprocess.DEVNULL, **host_settings):
        """Starts Vectrim.exe on the run's design and journal; host_settings
        are further settings of the simulated host (sim/README.md), such as
        VECTRIM_SIM_CALL_DELAY_MS=5, for this program only. output takes
        what the program and Wine write (standard output and error)."""
        env = dict(os.environ)
        env.update({name: str(value) for name, value in host_settings.items()})
        env["VECTRIM_SIM_DESIGN"] = to_windows_path(self.design)
        env["VECTRIM_SIM_JOURNAL"] = to_windows_path(self.journal)
        self.proc = subprocess.Popen(wine_command() + ["Vectrim.exe"], cwd=self.folder, env=env,
                                     stdout=output, stderr=output)
        return self

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError("Vectrim.exe did not end within %d s" % timeout)

    def kill(self):
        # VECTRIM_E2E_CLOSE_AT_END=1 (scripts/coverage.sh): a program still
        # running is first closed as a user would, its message boxes answered,
        # so that it ends through its exit path, where a coverage build
        # writes its counts; killed only when it has not ended in 10 s, or
        # when the run's probe cannot ask it (one a test has ended).
        if self.running() and os.environ.get("VECTRIM_E2E_CLOSE_AT_END") == "1":
            deadline = time.monotonic() + 10
            try:
                while self.running() and time.monotonic() < deadline:
                    self.probe.cmd("close")
                    time.sleep(0.2)
            except (HarnessError, OSError, ValueError):
                pass
        if self.running():
            self.proc.kill()
            self.proc.wait()

    # The main dialog ------------------------------------------------------
    def wait_dialog(self, timeout=30):
        """Waits until the main dialog is shown and has the focus; returns it."""
        def shown():
            d = self.probe.dialog()
            return d if d and d["visible"] else None
        dlg = wait_until(shown, timeout, what="the Vectrim dialog")
        self.focus()
        return dlg

    def dialog(self):
        d = self.probe.dialog()
        if d is None:
            raise HarnessError("no Vectrim dialog")
        return d

    def controls(self):
        return {c["id"]: c for c in self.dialog()["controls"]}

    def control(self, control_id):
        return self.controls()[control_id]

    def x_window(self):
        """The X window of the main dialog: the visible "Vectrim" window at
        the dialog's place."""
        rect = self.dialog()["rect"]
        for w in x_windows_named("Vectrim"):
            x, y, width, height = x_geometry(w)
            if (x, y, x + width, y + height) == tuple(rect):
                return w
        raise HarnessError("no X window at the dialog's place %r" % (rect,))

    def focus(self):
        """Gives the main dialog the keyboard focus (there is no window manager)."""
        xdotool("windowfocus", "--sync", self.x_window())
        wait_until(lambda: self.dialog()["active"], 10, interval=0.02,
                   what="the dialog to be the active window")

    def open_about(self):
        """Opens the About box from the system menu (Alt+Space, then Up to
        its last entry); returns the box, or None when it does not open."""
        key("alt+space")
        time.sleep(0.4)
        key("Up", "Return")
        return self.probe.wait_window("About Vectrim", 10000)

    def click_control(self, control_id):
        click_at(*centre(self.control(control_id)["rect"]))
        time.sleep(0.3)

    def type_into(self, control_id, text):
        """Clicks into an edit, selects its text and types over it; returns
        once the edit shows the text. The keys follow the click in the
        program's input, so they reach the edit the click gave the focus."""
        click_at(*centre(self.control(control_id)["rect"]))
        key("Home", "shift+End")
        if text:
            type_text(text)
        else:
            key("BackSpace")
        wait_until(lambda: self.control(control_id)["text"] == text, 10, interval=0.05,
                   what="edit %d to show %r" % (control_id, text))

    def set_coordinates(self, from_xy, to_xy):
        for control_id, text in zip(COORDINATE_EDITS, (from_xy[0], from_xy[1], to_xy[0], to_xy[1])):
            self.type_into(control_id, str(text))

    def texts(self):
        c = self.controls()
        return tuple(c[i]["text"] for i in COORDINATE_EDITS)

    def checked(self):
        """The set of checked radio buttons among units and kinds."""
        c = self.controls()
        return {i for i in KIND_BUTTONS + (IDC_MILS, IDC_MM) if c[i]["checked"]}

    def close_box_point(self):
        """Middle of the caption's close box (right end of the caption bar)."""
        d = self.dialog()
        left, top, right, _ = d["rect"]
        client_left, client_top = d["client"][0], d["client"][1]
        frame = client_left - left
        caption = client_top - top - frame
        return right - frame - caption // 2 - 1, top + frame + caption // 2

    def caption_point(self):
        d = self.dialog()
        left, top, right, _ = d["rect"]
        return left + (right - left) // 3, (top + d["client"][1]) // 2

    # Message boxes --------------------------------------------------------
    def wait_message(self, timeout=15):
        """Waits for the one message box of the program and returns it."""
        def one():
            boxes = self.probe.message_boxes()
            if not boxes:
                return None
            box = boxes[0]
            # The icon is told from the pixels on the screen: a box that has
            # just appeared may not have painted it yet.
            if box.get("icon") and box.get("icon_kind") == "unknown":
                return None
            return box
        box = wait_until(one, timeout, what="a painted message box")
        wait_until(lambda: any(b["hwnd"] == box["hwnd"] and b["active"] for b in self.probe.message_boxes()),
                   10, interval=0.02, what="the message box to be the active window")
        return box

    def message_boxes(self):
        return self.probe.message_boxes()

    def answer_with_return(self, box):
        """Closes the message box with a real Return key."""
        focus_x_window_at(box["title"], box["rect"])
        key("Return")
        self._wait_box_closed(box)

    def answer_with_click(self, box):
        """Closes the message box with a real click on its OK button."""
        ok = [b for b in box["buttons"] if b["id"] == 1]
        if not ok:
            raise HarnessError("message box has no OK button: %r" % box)
        click_at(*centre(ok[0]["rect"]))
        self._wait_box_closed(box)

    def _wait_box_closed(self, box):
        wait_until(lambda: all(b["hwnd"] != box["hwnd"] for b in self.probe.message_boxes()),
                   10, what="the message box to close")

        # The dialog, where it is still shown, is active again, unless the
        # next message box has come.
        def dialog_back():
            d = self.probe.dialog()
            return d is None or not d["visible"] or d["active"] or self.probe.message_boxes()
        wait_until(dialog_back, 10, interval=0.02, what="the dialog to be active again")

    def move(self):
        """Presses Move with a real click."""
        self.click_control(IDC_MOVE)

    # Simulated host -------------------------------------------------------
    def journal_lines(self):
        try:
            with open(self.journal, encoding="latin-1") as f:
                return [line.rstrip("\r\n") for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def journal_calls(self):
        """The bridge calls made so far, in order (log lines left out)."""
        return [c for c in (JournalCall.parse(line) for line in self.journal_lines()) if c]

    def journal_names(self):
        return [c.op for c in self.journal_calls()]

    def wait_closes(self, count, timeout=15):
        """Waits until the journal holds count calls of TCloseDesign (a pass
        always ends with one, before its message box)."""
        wait_until(lambda: self.journal_names().count("TCloseDesign") >= count, timeout,
                   what="%d TCloseDesign calls in the journal" % count)
        time.sleep(0.1)

    def read_design(self):
        return read_design(self.design)


class JournalCall:
    """One line of the simulated host's journal: OPERATION ARGUMENTS -> STATUS [NOTE]."""

    LINE = re.compile(r"^(T[A-Za-z]+)\b(.*?)\s->\s(-?\d+)\s*(.*)$")

    def __init__(self, op, args, status, note):
        self.op, self.args, self.status, self.note = op, args, status, note

    @classmethod
    def parse(cls, line):
        m = cls.LINE.match(line)
        return cls(m.group(1), m.group(2).strip(), int(m.group(3)), m.group(4)) if m else None

    def __repr__(self):
        return "%s %s -> %d %s" % (self.op, self.args, self.status, self.note)


def focus_x_window_at(title, rect):
    for w in x_windows_named(title):
        x, y, width, height = x_geometry(w)
        if (x, y, x + width, y + height) == tuple(rect):
            xdotool("windowfocus", "--sync", w)
            time.sleep(0.1)
            return
    raise HarnessError("no X window %r at %r" % (title, rect))


# ------------------------------------------------------------ design files
class Item:
    def __init__(self, kind, name, points, fixed, selected):
        self.kind, self.name, self.points, self.fixed, self.selected = kind, name, points, fixed, selected

    def moved_by(self, dx, dy):
        return [(x + dx, y + dy) for x, y in self.points]

    def __repr__(self):
        return "%s %s %r fixed=%d selected=%d" % (self.kind, self.name, self.points, self.fixed, self.selected)


class Design:
    def __init__(self, workspace, items):
        self.workspace = workspace  # (x0, y0, x1, y1)
        self.items = items          # name -> Item, in file order

    def selected(self, *kinds):
        return [i for i in self.items.values() if i.selected and (not kinds or i.kind in kinds)]


def parse_design(text):
    """Reads the simulated host's design format: "workspace X0 Y0 X1 Y1", then
    item lines "KIND NAME X Y [X2 Y2] fixed=0|1 selected=0|1" (two points for
    a line); blank lines and lines starting with # are ignored."""
    workspace, items = None, {}
    for raw in text.splitlines():
        fields = raw.split()
        if not fields or fields[0].startswith("#"):
            continue
        if fields[0] == "workspace":
            workspace = tuple(int(v) for v in fields[1:5])
            continue
        kind, name = fields[0], fields[1]
        numbers = [int(v) for v in fields[2:-2]]
        flags = dict(f.split("=") for f in fields[-2:])
        items[name] = Item(kind, name, list(zip(numbers[0::2], numbers[1::2])),
                           flags["fixed"] == "1", flags["selected"] == "1")
    return Design(workspace, items)


def read_design(path):
    with open(path, encoding="latin-1") as f:
        return parse_design(f.read())


def write_design(path, workspace, items):
    """Writes a small design: items are (kind, name, points, fixed, selected)."""
    lines = ["# board written by the end-to-end tests", "workspace %d %d %d %d" % workspace]
    for kind, name, points, fixed, selected in items:
        coords = " ".join("%d %d" % p for p in points)
        lines.append("%s %s %s fixed=%d selected=%d" % (kind, name, coords, fixed, selected))
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


# ---------------------------------------------------------------- pictures
XSHOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "scripts", "xshot.py")


def save_screen_png(rect, png_path):
    """Saves the area (left, top, right, bottom) of the X screen, where Wine's
    screen coordinates are the display's, as a PNG file. True on success.
    scripts/xshot.py runs with the Python its first line names, which has
    Pillow, whichever Python runs this."""
    left, top, right, bottom = rect
    done = subprocess.run([XSHOT, png_path, str(left), str(top), str(right - left), str(bottom - top)])
    return done.returncode == 0 and os.path.exists(png_path)


# ------------------------------------------------------------- check tool
def check_tool_path():
    """vectrim-check.exe, which CMake names in VECTRIM_E2E_CHECK."""
    return os.environ["VECTRIM_E2E_CHECK"]


def host_variant(name):
    """The simulated host's Dbx32.dll built as variant name (sim/CMakeLists.txt)."""
    return os.path.join(os.environ["VECTRIM_E2E_VARIANTS"], name, "Dbx32.dll")


def run_check(folder, design=None, journal=None):
    """Runs vectrim-check.exe from a copy in folder, which is its current
    folder too (as a user runs it beside Vectrim.exe), with the simulated
    host's design and journal files; returns (exit code, output with LF line
    ends)."""
    shutil.copyfile(check_tool_path(), os.path.join(folder, "vectrim-check.exe"))
    env = dict(os.environ)
    for name, path in (("VECTRIM_SIM_DESIGN", design), ("VECTRIM_SIM_JOURNAL", journal)):
        if path:
            env[name] = to_windows_path(path)
        else:
            env.pop(name, None)
    done = subprocess.run(wine_command() + ["vectrim-check.exe"], cwd=folder, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True, encoding="latin-1", timeout=60)
    return done.returncode, done.stdout.replace("\r\n", "\n")


def run_check_tool(folder, *args, cwd=None, env=None):
    """vectrim-check.exe copied into folder, run there (or in cwd) with its
    output to files; returns (exit code, output, error output), as bytes
    with CR LF line ends. Files, not pipes: the Wine processes that the
    first program of a session starts keep its standard error open, and a
    pipe would not end before they do."""
    tool = os.path.join(folder, "vectrim-check.exe")
    shutil.copyfile(check_tool_path(), tool)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run(wine_command() + [tool] + list(args), cwd=cwd or folder, env=env,
                                stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=60).returncode
        out.seek(0)
        err.seek(0)
        return status, out.read(), err.read()


# ------------------------------------------------------------- design tool
def run_design_tool(tool, *args):
    """Runs the design tool (natively, or under Wine when it is a Windows
    program); returns (exit status, output)."""
    if tool.lower().endswith(".exe"):
        command = wine_command() + [tool] + [to_windows_path(a) if os.path.isabs(a) else a for a in args]
    else:
        command = [tool] + list(args)
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          encoding="latin-1")
    return done.returncode, done.stdout.replace("\r\n", "\n")


# -------------------------------------------------------------- test cases
PATHS = None


class VectrimTestCase(unittest.TestCase):
    """Base of the end-to-end tests: one probe and one kept wineserver for the
    whole test file; every test starts Vectrim.exe in folders of its own."""

    @classmethod
    def setUpClass(cls):
        keep_wineserver()
        cls.probe = Probe(PATHS.probe)
        cls.paths = PATHS

    @classmethod
    def tearDownClass(cls):
        cls.probe.close()

    def setUp(self):
        self._runs = []
        self._folders = []

    def tearDown(self):
        try:
            for run in self._runs:
                run.kill()
            # A message box or dialog left behind would confuse the next test.
            wait_until(lambda: not self.probe.windows(), 10, what="all windows to close")
        finally:
            # Also when the probe cannot tell. VECTRIM_E2E_KEEP=1 keeps the
            # folders (design, journal, Posvek.ini) to look at.
            if os.environ.get("VECTRIM_E2E_KEEP") != "1":
                for folder in self._folders:
                    shutil.rmtree(folder, ignore_errors=True)

    def new_folder(self):
        folder = work_folder()
        self._folders.append(folder)
        return folder

    def vectrim(self, folder=None, **options):
        """A Vectrim run in a fresh folder (or the given one), not yet started."""
        run = Vectrim(self.paths, self.probe, folder=folder or self.new_folder(), **options)
        self._runs.append(run)
        return run

    def started(self, folder=None, **options):
        """A started Vectrim whose dialog is shown and focused."""
        run = self.vectrim(folder, **options).start()
        run.wait_dialog()
        return run

    # Checks ---------------------------------------------------------------
    def assertMessage(self, box, text, caption=MOVE_CAPTION, icon="exclamation"):
        self.assertEqual(box["title"], caption)
        self.assertEqual(box["text"], text)
        self.assertEqual(box["owner_title"], "Vectrim", "owned by the main dialog")
        self.assertTrue(box["icon"])
        self.assertEqual(box["icon_kind"], icon)
        self.assertEqual([b["text"] for b in box["buttons"]], ["OK"])

    def press_and_answer(self, run, *texts, press=None, answer="return", caption=MOVE_CAPTION,
                         icon="exclamation", more=0, then_any=False):
        """Presses Move and answers the message boxes that follow; returns the
        journal calls made since the press (JournalCall objects).

        press: what presses Move; a real click on it unless given, such as
        lambda: e2e.key("Return").
        texts: the texts of the boxes the program must show, in this order;
        none for a pass that ends without a message. Each box must carry
        caption and icon (see assertMessage), and while it is open no design
        may be attached: since the press, as many TCloseDesign as TOpenDesign,
        the last call a TCloseDesign. Each is answered with a real Return key,
        or with a real click on its OK button when answer is "click".
        Without texts it waits for the pass's TCloseDesign instead.
        Afterwards no further box may be open, or open within `more` seconds
        of the last one (each one that does is answered, up to MAX_MESSAGES
        boxes in all); with then_any, further boxes are allowed, answered and
        checked for their caption only.
        """
        calls_before = len(run.journal_calls())
        closes = run.journal_names().count("TCloseDesign")
        (press or run.move)()

        def answered(box):
            calls = run.journal_calls()[calls_before:]
            names = [c.op for c in calls]
            self.assertEqual(names.count("TOpenDesign"), names.count("TCloseDesign"),
                             "a design is attached while %r is open: %r" % (box["text"], calls))
            self.assertTrue(not names or names[-1] == "TCloseDesign", calls)
            if answer == "click":
                run.answer_with_click(box)
            else:
                run.answer_with_return(box)
            return box

        shown = []
        for _ in texts:
            try:
                box = run.wait_message()
            except HarnessError:
                break  # fewer boxes than expected: the comparison below tells
            shown.append(answered(box))
        if not texts:
            run.wait_closes(closes + 1)
        if more > 0:
            further = []
            while len(shown) + len(further) < MAX_MESSAGES:
                try:
                    box = run.wait_message(timeout=more)
                except HarnessError:
                    break
                further.append(answered(box))
        else:
            further = run.message_boxes()
        if then_any:
            for box in further:
                self.assertEqual(box["title"], caption, box)
            further = []
        self.assertEqual([box["text"] for box in shown + further], list(texts), "the message boxes shown")
        for box, text in zip(shown, texts):
            self.assertMessage(box, text, caption=caption, icon=icon)
        return run.journal_calls()[calls_before:]

    def assertMovedExactly(self, before, after, names, dx, dy):
        """The named items moved by (dx, dy); every other item kept its place."""
        self.assertEqual(set(before.items), set(after.items))
        for name, item in before.items.items():
            expected = item.moved_by(dx, dy) if name in names else item.points
            self.assertEqual(after.items[name].points, expected,
                             "%s should %s" % (name, "move by (%d, %d)" % (dx, dy) if name in names else "stay"))


# The exit status of a run in which no case matched VECTRIM_E2E_FILTER: CTest
# counts the test as skipped (SKIP_RETURN_CODE in CMakeLists.txt).
NOTHING_SELECTED = 77


def main():
    """Entry point of a test file: the five paths, then unittest's arguments
    (such as a case, Class.method, as CTest gives it)."""
    global PATHS
    import sys
    PATHS = Paths.take_from_argv(sys.argv)
    # VECTRIM_E2E_FILTER=PATTERN runs only the tests whose names match it, as
    # unittest's -k does (a part of the name, or a pattern with *); CTest
    # passes it on to the test files.
    pattern = os.environ.get("VECTRIM_E2E_FILTER")
    if pattern:
        # unittest applies -k to the cases it finds in a file, not to a case
        # named on the command line: those are matched here, the same way.
        named = [a for a in sys.argv[1:] if not a.startswith("-")]
        if named and not any(filter_matches(pattern, "__main__." + n) for n in named):
            print("no case here matches VECTRIM_E2E_FILTER=%s" % pattern)
            sys.exit(NOTHING_SELECTED)
        sys.argv += ["-k", pattern]
    remove_work_folders_when_interrupted()
    result = unittest.main(exit=False).result
    if pattern and result.testsRun == 0:
        print("no case here matches VECTRIM_E2E_FILTER=%s" % pattern)
        sys.exit(NOTHING_SELECTED)
    sys.exit(0 if result.wasSuccessful() else 1)


def filter_matches(pattern, name):
    """Whether unittest's -k PATTERN takes the case of this full name: a
    pattern without * matches any part of it."""
    import fnmatch
    if "*" not in pattern:
        pattern = "*%s*" % pattern
    return fnmatch.fnmatchcase(name, pattern)
