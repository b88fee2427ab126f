"""Tests of the Wine session script, scripts/wine-session.sh.

  test_wine_session.py filesystems   a session starts wherever its pieces live
  test_wine_session.py cleanup       nothing of a session outlives it

Every process of a session is found by a mark of the test's own in its
environment (/proc/PID/environ): Xvfb, the command, wineserver and Wine's
processes all inherit it, also when they leave the process tree. Other Wine
sessions on the machine are never counted.

Exits with 77 when every test of the group was skipped (CTest reports the
group as skipped); the reason is printed.
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SESSION = os.path.join(ROOT, "scripts", "wine-session.sh")


def marked_pids(mark):
    """Pids of the processes whose environment holds MARK=1. The threads'
    environments count too: a process whose main thread has ended while
    another runs on has none of its own, yet it still runs."""
    entry = ("%s=1" % mark).encode()
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            tasks = os.listdir("/proc/%s/task" % name)
        except OSError:
            continue
        for task in [name] + [t for t in tasks if t != name]:
            path = "/proc/%s/environ" % name if task == name else "/proc/%s/task/%s/environ" % (name, task)
            try:
                with open(path, "rb") as f:
                    if entry in f.read().split(b"\0"):
                        found.append(int(name))
                        break
            except OSError:
                pass
    return found


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode("latin-1")
    except OSError:
        return ""


def children(pid):
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(name))
    return found


def kill_tree_like_ctest(pid):
    """Ends a process as CTest ends a test past its time: stops it, kills
    its descendants (found by parent pid), then kills it, all with SIGKILL."""
    try:
        os.kill(pid, signal.SIGSTOP)
    except ProcessLookupError:
        return
    for child in children(pid):
        kill_tree_like_ctest(child)
    os.kill(pid, signal.SIGKILL)


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    return condition()


class Session:
    """wine-session.sh started with a mark of its own in its environment."""

    def __init__(self, command, env_changes=None, wrap=(), new_group=False):
        self.mark = "VECTRIM_TEST_MARK_" + uuid.uuid4().hex
        env = dict(os.environ)
        # The session makes its own display and prefix.
        env.pop("DISPLAY", None)
        env.pop("WINEPREFIX", None)
        for name, value in (env_changes or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        env[self.mark] = "1"
        self.proc = subprocess.Popen(
            list(wrap) + [SESSION] + list(command), env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            start_new_session=new_group)

    def finish(self, timeout=300):
        out, err = self.proc.communicate(timeout=timeout)
        return self.proc.returncode, out, err

    def left(self):
        return [(pid, command_line(pid)) for pid in marked_pids(self.mark)]


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vectrim-session-test.")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def assertNothingLeft(self, session, prefix=None):
        self.assertTrue(wait_until(lambda: not session.left(), 30),
                        "processes of the session left: %r" % session.left())
        if prefix:
            self.assertFalse(os.path.exists(prefix), "private prefix left: " + prefix)


# ----------------------------------------------------------------- filesystems
# Inside a mount namespace of its own (unshare -m, as root) the test mounts
# tmpfs filesystems where it wants them; they vanish with the namespace. The
# mounts are made private first, so that none shows outside: all of them
# where / is a mount point, else (in a chroot) the nearest mount above the
# test's folder. Arguments: FOLDER DIR:OPTIONS... -- COMMAND...
MOUNT_AND_RUN = r'''
set -e
folder="$1"
shift
if ! mount --make-rprivate / 2>/dev/null; then
  above="$folder"
  while ! mountpoint -q "$above"; do
    if [ "$above" = / ]; then
      echo "no mount point above $folder can be made private" >&2
      exit 77
    fi
    above="$(dirname "$above")"
  done
  mount --make-rprivate "$above"
fi
for spec in "$@"; do
  [ "$spec" = -- ] && break
  dir="${spec%%:*}" opts="${spec#*:}"
  mount -t tmpfs -o "size=2g,$opts" tmpfs "$dir"
  shift
done
shift
exec "$@"
'''


def mounted(folder, mounts, command):
    """The command line that runs COMMAND with the tmpfs MOUNTS made."""
    return (["unshare", "-m", "--propagation", "unchanged", "sh", "-c", MOUNT_AND_RUN, "sh", folder]
            + ["%s:%s" % m for m in mounts] + ["--"] + list(command))


# What the session's command reports: its TMPDIR, the filesystems of the
# test's temporary folder and of the prefix, and whether Wine runs and sees
# a TMPDIR.
REPORT = r'''
echo "tmpdir=${TMPDIR-unset}"
echo "tmp_dev=$(stat -c %d "$TEST_TMP")"
echo "prefix=$WINEPREFIX"
echo "prefix_dev=$(stat -c %d "$WINEPREFIX")"
wine cmd.exe /c set >"$TEST_TMP/wine-env.txt" 2>&1
echo "wine_status=$?"
if grep -qi '^TMPDIR=' "$TEST_TMP/wine-env.txt"; then echo wine_tmpdir=set; else echo wine_tmpdir=unset; fi
'''


def cannot_mount():
    """Why the test cannot mount a tmpfs here, or None."""
    if os.geteuid() != 0:
        return "mounting a tmpfs needs root (unshare -m)"
    for tool in ("unshare", "mountpoint"):
        if not shutil.which(tool):
            return "%s (util-linux) is not installed" % tool
    folder = tempfile.mkdtemp(prefix="vectrim-mount-probe.")
    try:
        probe = subprocess.run(mounted(folder, [(folder, "rw")], ["true"]),
                               capture_output=True, text=True)
    finally:
        os.rmdir(folder)
    if probe.returncode != 0:
        return "cannot mount a tmpfs in a mount namespace: " + probe.stderr.strip()
    return None


class FilesystemTest(Scratch):
    """A session starts when TMPDIR, the cache and HOME are on filesystems of
    their own, and Wine runs without TMPDIR."""

    def setUp(self):
        reason = cannot_mount()
        if reason:
            self.skipTest(reason)
        super().setUp()

    def run_mounted(self, mounts, env_changes):
        for path, _ in mounts:
            os.makedirs(path, exist_ok=True)
        session = Session(["sh", "-c", REPORT], env_changes, wrap=mounted(self.dir, mounts, []))
        status, out, err = session.finish()
        self.assertEqual(status, 0, "session failed:\n" + out + err)
        report = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        self.assertNothingLeft(session, report.get("prefix"))
        return report

    def test_sessions_start_across_filesystems(self):
        tmp = os.path.join(self.dir, "tmp")
        home = os.path.join(self.dir, "home")
        cases = [
            # TMPDIR on a tmpfs of its own, apart from the cache (in HOME or
            # XDG_CACHE_HOME as this machine has them): the prefix cannot be
            # linked across.
            ("TMPDIR on a tmpfs of its own", [(tmp, "rw")],
             {"TMPDIR": tmp, "TEST_TMP": tmp}, False),
            # A read-only HOME and no XDG_CACHE_HOME: the template and the
            # prefixes go to a folder of the user's own under TMPDIR.
            ("read-only HOME", [(tmp, "rw"), (home, "ro")],
             {"TMPDIR": tmp, "TEST_TMP": tmp, "HOME": home, "XDG_CACHE_HOME": None}, True),
            ("no HOME", [(tmp, "rw")],
             {"TMPDIR": tmp, "TEST_TMP": tmp, "HOME": None, "XDG_CACHE_HOME": None}, True),
        ]
        for name, mounts, env, in_tmp in cases:
            with self.subTest(name):
                report = self.run_mounted(mounts, env)
                self.assertEqual(report["wine_status"], "0", report)
                self.assertEqual(report["tmpdir"], "unset", "the command got TMPDIR")
                self.assertEqual(report["wine_tmpdir"], "unset", "Wine got TMPDIR")
                if in_tmp:
                    self.assertTrue(report["prefix"].startswith(tmp + "/vectrim-cache-"), report)
                else:
                    self.assertNotEqual(report["tmp_dev"], report["prefix_dev"], report)


# --------------------------------------------------------------------- cleanup
# A command that keeps a Wine program running: cmd.exe waiting for input that
# never comes, with a persistent wineserver (as the end-to-end tests have it).
LONG_RUNNING = r'''
echo "$WINEPREFIX" >"$TEST_TMP/prefix"
wineserver -p
sleep 600 | wine cmd.exe /k
'''


class CleanupTest(Scratch):
    """Nothing of a session is left, however it ends."""

    def test_failed_start_after_xvfb_leaves_nothing(self):
        # Xvfb through a wrapper that notes its pid; a wineboot that fails,
        # so that no template, and no prefix, can be made.
        bin_dir = os.path.join(self.dir, "bin")
        os.makedirs(bin_dir)
        xvfb = shutil.which("Xvfb")
        self.assertIsNotNone(xvfb, "Xvfb is not installed")
        with open(os.path.join(bin_dir, "Xvfb"), "w") as f:
            f.write('#!/bin/sh\necho $$ >"%s/xvfb.pid"\nexec "%s" "$@"\n' % (self.dir, xvfb))
        with open(os.path.join(bin_dir, "wineboot"), "w") as f:
            f.write("#!/bin/sh\necho 'wineboot: cannot make the prefix' >&2\nexit 1\n")
        for tool in ("Xvfb", "wineboot"):
            os.chmod(os.path.join(bin_dir, tool), 0o755)
        cache = os.path.join(self.dir, "cache")
        session = Session(["true"], {
            "PATH": bin_dir + os.pathsep + os.environ["PATH"],
            "VECTRIM_WINE_TEMPLATE": os.path.join(cache, "template")})
        status, out, err = session.finish()

        self.assertNotEqual(status, 0)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "xvfb.pid")), "Xvfb was not started")
        lines = err.strip().splitlines()
        self.assertEqual(len(lines), 1, "expected one error line:\n" + err)
        self.assertIn("Wine could not make a new prefix", lines[0])
        self.assertNothingLeft(session)
        sessions = os.path.join(cache, "sessions")
        self.assertEqual(os.listdir(sessions) if os.path.isdir(sessions) else [], [])

    def test_interrupted_or_killed_session_leaves_nothing(self):
        ways = [
            ("SIGTERM to the session", lambda s: s.proc.send_signal(signal.SIGTERM), False),
            ("Ctrl-C (SIGINT to the process group)",
             lambda s: os.killpg(s.proc.pid, signal.SIGINT), True),
            ("SIGHUP to the session", lambda s: s.proc.send_signal(signal.SIGHUP), False),
            ("killed with its process tree, as CTest ends a test past its time",
             lambda s: (kill_tree_like_ctest(s.proc.pid), s.proc.wait()), False),
        ]
        for name, end, new_group in ways:
            with self.subTest(name):
                tmp = tempfile.mkdtemp(dir=self.dir)
                session = Session(["sh", "-c", LONG_RUNNING], {"TEST_TMP": tmp}, new_group=new_group)
                prefix_file = os.path.join(tmp, "prefix")

                def running():
                    return os.path.exists(prefix_file) and any(
                        "\\cmd.exe" in line for _, line in session.left())
                if not wait_until(running, 120):
                    session.proc.kill()
                    self.fail("the session did not start its program:\n%s" % (session.finish()[2]))
                with open(prefix_file) as f:
                    prefix = f.read().strip()
                self.assertTrue(os.path.isdir(prefix))
                end(session)
                session.finish(60)
                self.assertNothingLeft(session, prefix)

    def test_finished_session_leaves_nothing(self):
        tmp = self.dir
        session = Session(["sh", "-c", 'echo "$WINEPREFIX"; wineserver -p; wine cmd.exe /c echo ran'],
                          {"TEST_TMP": tmp})
        status, out, err = session.finish()
        self.assertEqual(status, 0, err)
        self.assertIn("ran", out)
        prefix = out.splitlines()[0]
        # Right when the session has ended, not after a grace time.
        self.assertEqual(session.left(), [])
        self.assertFalse(os.path.exists(prefix))

    def test_the_process_lookup_finds_the_marked_processes_and_never_itself(self):
        # A session ends once the lookup of its processes (own_pids) comes
        # back empty; a stop that still finds something waits out its limit
        # and then kills. The lookup runs in a shell that carries the mark, so
        # a lookup that saw its own grep would never come back empty. Here the
        # shell carries the mark, as a session's does, and starts marked
        # processes: the lookup must name exactly those, leave out the pids
        # in OWN_KEEP, and name nothing once they have ended.
        # The lookup runs as a stop runs it, straight in a command
        # substitution (a pipe after it would add marked processes of its own).
        script = r'''
. "$1"
export "$2=1"
sleep 300 & first=$!
sleep 300 & second=$!
both="$(own_pids "$2")"
kept="$(OWN_KEEP="$first" own_pids "$2")"
kill "$first" "$second"
wait
after="$(own_pids "$2")"
echo "started="$first $second
echo "both="$both
echo "kept="$kept
echo "second=$second"
echo "after="$after
'''
        mark = "VECTRIM_TEST_MARK_" + uuid.uuid4().hex
        done = subprocess.run(["bash", "-c", script, "bash", os.path.join(ROOT, "scripts", "own-processes.sh"), mark],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        report = {name: sorted(value.split()) for name, value in
                  (line.split("=", 1) for line in done.stdout.splitlines())}
        self.assertEqual(report["both"], report["started"], "the two marked processes, nothing else")
        self.assertEqual(report["kept"], report["second"], "OWN_KEEP is left out")
        self.assertEqual(report["after"], [], "nothing once they have ended")

    def test_ended_sessions_leave_no_file_in_tmp(self):
        reason = cannot_mount()
        if reason:
            self.skipTest(reason)
        # /tmp is a tmpfs of the test's own: what a session leaves there
        # (Xvfb's socket and lock, the wineserver's folder) is listed inside
        # the namespace once the session has ended, normally and by TERM.
        script = r'''
session="$1"
"$session" sh -c 'wineserver -p; wine cmd.exe /c echo ran'
echo "status=$?"
"$session" sh -c 'wineserver -p; wine cmd.exe /c echo ran; exec sleep 600' &
pid=$!
tries=0
until [ -n "$(find /tmp -name socket -path '*server-*' 2>/dev/null)" ] || [ $tries -ge 600 ]; do
  sleep 0.1; tries=$((tries + 1))
done
sleep 0.5
kill -TERM $pid
wait $pid
echo "term_status=$?"
find /tmp -mindepth 1 ! -type d -printf 'left=%p\n'
'''
        tmp = "/tmp"
        session = Session(
            [], {"TMPDIR": None},
            wrap=mounted(self.dir, [(tmp, "rw,mode=1777")], ["sh", "-c", script, "sh"]))
        status, out, err = session.finish()
        self.assertEqual(status, 0, out + err)
        self.assertIn("ran", out)
        self.assertIn("status=0", out)
        self.assertIn("term_status=143", out)
        left = [line[len("left="):] for line in out.splitlines() if line.startswith("left=")]
        self.assertEqual(left, [], "files left in /tmp by ended sessions")
        self.assertNothingLeft(session)

    def test_end_removes_only_the_display_socket_its_own_xvfb_made(self):
        # Another session's Xvfb may take the display number as soon as this
        # session's has ended, and on ext4 its new socket often gets the inode
        # of the one just removed. The session's record of its display
        # (number, socket, lock, Xvfb) is written here by hand, for a display
        # number no server uses, with the socket that is there now either as
        # the one its Xvfb made or as an older socket of the same inode.
        number = next(n for n in range(7000, 8000)
                      if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n))
        path = "/tmp/.X11-unix/X%d" % number
        record = os.path.join(self.dir, "xvfb")
        remove = '. "$1"; _wine_env_xvfb_file="$2"; _wine_env_remove_x_files'
        for name, age_ns, removed in (("the socket its Xvfb made", 0, True),
                                      ("a newer socket with the inode of its own", 10 ** 9, False)):
            with self.subTest(name):
                self.addCleanup(lambda: os.path.exists(path) and os.unlink(path))
                listener = socket.socket(socket.AF_UNIX)
                listener.bind(path)
                info = os.stat(path)
                seconds, nanoseconds = divmod(info.st_ctime_ns - age_ns, 10 ** 9)
                with open(record, "w") as f:
                    f.write("%d %d:%d.%09d - 1\n" % (number, info.st_ino, seconds, nanoseconds))
                subprocess.run(["bash", "-c", remove, "bash", os.path.join(ROOT, "scripts", "wine-env.sh"), record],
                               check=True)
                listener.close()
                self.assertEqual(not os.path.exists(path), removed)
                self.assertFalse(os.path.exists(record), "the record is removed either way")

    def test_next_session_removes_what_a_vanished_session_left(self):
        # A session whose shell and watcher were killed together leaves its
        # prefix and processes; the next session of the machine ends and
        # removes them.
        first = Session(["sh", "-c", 'echo "$WINEPREFIX"'])
        status, out, err = first.finish()
        self.assertEqual(status, 0, err)
        sessions = os.path.dirname(out.strip())
        stale = tempfile.mkdtemp(prefix="wine.", dir=sessions)
        self.addCleanup(shutil.rmtree, stale, True)
        stale_mark = "VECTRIM_WINE_SESSION_" + uuid.uuid4().hex
        gone = subprocess.Popen(["true"])
        gone.wait()
        with open(os.path.join(stale, ".vectrim-session"), "w") as f:
            f.write("%s %d 1 %s\n" % (os.uname().nodename, gone.pid, stale_mark))
        leftover = subprocess.Popen(["sleep", "300"], env=dict(os.environ, **{stale_mark: "1"}))
        self.addCleanup(leftover.kill)

        second = Session(["true"])
        status, out, err = second.finish()
        self.assertEqual(status, 0, err)
        self.assertFalse(os.path.exists(stale))
        self.assertTrue(wait_until(lambda: leftover.poll() is not None, 10),
                        "the stale session's process is still running")


def main():
    groups = {"filesystems": FilesystemTest, "cleanup": CleanupTest}
    if len(sys.argv) < 2 or sys.argv[1] not in groups:
        raise SystemExit("usage: test_wine_session.py %s [unittest args]" % "|".join(groups))
    case = groups[sys.argv.pop(1)]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(case)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped and len(result.skipped) == result.testsRun:
        sys.exit(77)


if __name__ == "__main__":
    main()
