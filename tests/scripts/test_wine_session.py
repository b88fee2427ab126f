"""Tests of the Wine session script, scripts/wine-session.sh.

  test_wine_session.py filesystems   a session starts wherever its pieces live
  test_wine_session.py tmp_entries   it reaches the caller's entries under /tmp
  test_wine_session.py ends          nothing of a session outlives it, however it ends
  test_wine_session.py crowd         twenty sessions at once
  test_wine_session.py user          the same as an ordinary user
  test_wine_session.py plain         the session where no namespace can be made
  test_wine_session.py programs      what Wine starts for the command
  test_wine_session.py prefixes      what Wine writes in a prefix, whatever TMPDIR is
  test_wine_session.py prefixes_interrupted  the same when the session is interrupted
  test_wine_session.py command       the command's arguments, signals and status; its end
  test_wine_session.py outer_server  a prefix whose wineserver runs outside the session
  test_wine_session.py template      what making the template leaves, and a full disk

A session's processes are found by its PID namespace, which the command
reports (/proc/self/ns/pid); a process of the machine is the session's when
/proc/PID/ns/pid names the same namespace. Other sessions are never counted.

Exits with 77 when every test of the group was skipped (CTest reports the
group as skipped); the reason is printed.
"""

import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest
import uuid

from script_cleanup import install, on_interrupt, temporary_folder
from script_users import free_uid
from script_waits import wait_until

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPTS = os.path.join(ROOT, "scripts")
SESSION = os.path.join(SCRIPTS, "wine-session.sh")

# What a session's command does here: reports its namespace, its prefix and
# its wineserver's folder, leaves a file in its /tmp, starts a process that
# ignores TERM, and then keeps a Wine program running (cmd.exe waiting for
# input), with a persistent wineserver as the end-to-end tests have it.
# $1 is the report folder, $2 the marker's name.
LONG_RUNNING = r'''
readlink /proc/self/ns/pid >"$1/ns"
: >"/tmp/$2"
wineserver -p
wine cmd.exe /c echo ran >"$1/ran" 2>&1
cat "$WINEPREFIX/wineserver" >"$1/server" 2>/dev/null
echo "$WINEPREFIX" >"$1/prefix"
sh -c 'trap "" INT TERM HUP; exec sleep 600' &
echo "$DISPLAY" >"$1/started"
sleep 600 | wine cmd.exe /k
'''


# A command's first step: it notes its namespace in "$1/$2" and goes on once
# the test has created "$1/go".
GO_AFTER_NS = ('readlink /proc/self/ns/pid >"$1/$2.new"; mv "$1/$2.new" "$1/$2"; '
               'while [ ! -e "$1/go" ]; do sleep 0.05; done; ')


def wait_for_file(test, path, proc, seconds=180, failure="the command did not start: "):
    """Waits for the file PATH that the command of PROC makes once it has
    started; if PROC ends first, or SECONDS pass, kills it and fails the test
    with FAILURE and its error output."""
    if not wait_until(lambda: os.path.exists(path) or proc.poll() is not None, seconds) \
            or not os.path.exists(path):
        proc.kill()
        test.fail(failure + proc.communicate()[1])


def wait_for_namespace(test, path, session, go=True):
    """The namespace a session notes in PATH, held open; then the session
    goes on (at once, or when the test creates the go file itself)."""
    wait_for_file(test, path, session, failure="the session did not start:\n")
    with open(path) as f:
        namespace = f.read().strip()
    pin_namespace(test, namespace)
    if go:
        open(os.path.join(os.path.dirname(path), "go"), "w").close()
    return namespace


def namespace_pids(namespace):
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if os.readlink("/proc/%s/ns/pid" % name) == namespace:
                    found.append(int(name))
            except OSError:
                pass
    return found


def pin_namespace(test, namespace):
    """Holds the namespace open while the test runs, so that its number is
    not given to a new namespace once it has ended (the kernel reuses the
    numbers of freed ones at once, and other sessions may be starting)."""
    for pid in namespace_pids(namespace):
        try:
            fd = os.open("/proc/%d/ns/pid" % pid, os.O_RDONLY)
        except OSError:
            continue
        if os.readlink("/proc/self/fd/%d" % fd) == namespace:
            test.addCleanup(os.close, fd)
            return
        os.close(fd)
    test.fail("no process found in the session's namespace " + namespace)


# Sessions the test started; a test run that is interrupted ends them as a
# user would, with TERM, which lets each end its Wine and remove what it made.
_started = []


def start(args, **options):
    proc = subprocess.Popen(args, **options)
    _started.append(proc)
    return proc


def _end_sessions():
    running = [proc for proc in _started if proc.poll() is None]
    for proc in running:
        proc.terminate()
    for proc in running:
        try:
            proc.wait(30)
        except subprocess.TimeoutExpired:
            proc.kill()


def unshare_flags(*flags):
    """FLAGS for unshare where it can make those namespaces, else None. A
    chroot whose / is no mount point needs the propagation left unchanged."""
    for extra in ([], ["--propagation", "unchanged"]):
        if subprocess.run(["unshare", *flags, *extra, "true"], capture_output=True).returncode == 0:
            return [*flags, *extra]
    return None


def can_unshare(*flags):
    return unshare_flags(*flags) is not None


def session_env(changes=None):
    env = dict(os.environ)
    # The session makes its own display and prefix.
    env.pop("DISPLAY", None)
    env.pop("WINEPREFIX", None)
    for name, value in (changes or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def machine_template():
    """The Wine template of the machine's sessions, made if it is missing."""
    subprocess.run([SESSION, "true"], env=session_env(), check=True, timeout=300)
    return subprocess.run(
        ["bash", "-c", '. "$1"; template_path "${TMPDIR:-/tmp}"', "bash", os.path.join(SCRIPTS, "wine-template.sh")],
        capture_output=True, text=True, check=True).stdout.strip()


def prefix_like_the_callers(test, template):
    """A Wine prefix such as a caller keeps: a copy of the template beside it,
    whose system32 files (Wine's programs and libraries, which Wine only
    reads) are hard-linked, so that it costs neither the time nor the space
    of a new one (Wine's first start in a prefix takes several seconds of
    both processors)."""
    folder = temporary_folder(prefix="vectrim-session-test.", dir=os.path.dirname(template))
    test.addCleanup(shutil.rmtree, folder, True)
    system32 = os.path.join(template, "drive_c", "windows", "system32") + os.sep

    def copy(source, target):
        if source.startswith(system32):
            try:
                os.link(source, target)
                return
            except OSError:
                pass
        shutil.copy2(source, target)
    path = os.path.join(folder, "P")
    shutil.copytree(template, path, symlinks=True, copy_function=copy)
    return path


def refusing_unshare(test, where=None):
    """A folder whose `unshare` refuses, as in a container without the rights."""
    fake = temporary_folder(prefix="vectrim-session-test.", dir=where)
    test.addCleanup(shutil.rmtree, fake, True)
    with open(os.path.join(fake, "unshare"), "w") as f:
        f.write("#!/bin/sh\necho 'unshare: unshare failed: Operation not permitted' >&2\nexit 1\n")
    os.chmod(fake, 0o755)
    os.chmod(os.path.join(fake, "unshare"), 0o755)
    return fake


class Long:
    """A session running LONG_RUNNING, reporting into a folder of its own."""

    def __init__(self, test, wrap=(), session=SESSION, env=None, new_group=False):
        self.report = temporary_folder(prefix="vectrim-session-test.")
        os.chmod(self.report, 0o777)
        test.addCleanup(shutil.rmtree, self.report, True)
        self.marker = "vectrim-session-marker-" + uuid.uuid4().hex
        self.proc = start(
            [*wrap, session, "sh", "-c", LONG_RUNNING, "sh", self.report, self.marker],
            env=env or session_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.report, "errors"), "w"), start_new_session=new_group)
        test.addCleanup(self.proc.kill)

    def wait_started(self, test):
        if not wait_until(lambda: self.read("started") is not None or self.proc.poll() is not None, 180):
            test.fail("the session did not start")
        if self.read("started") is None:
            self.proc.wait()
            test.fail("the session failed:\n" + (self.read("errors") or ""))
        test.assertIn("ran", self.read("ran"))
        self.namespace = self.read("ns")
        pin_namespace(test, self.namespace)

    def read(self, name):
        try:
            with open(os.path.join(self.report, name)) as f:
                return f.read().strip()
        except OSError:
            return None

    def assert_nothing_left(self, test):
        self.proc.wait(timeout=60)
        test.assertTrue(wait_until(lambda: not namespace_pids(self.namespace), 60),
                        "processes of the session left: %r" % namespace_pids(self.namespace))
        left = [p for p in ("/tmp/" + self.marker, "/tmp/" + (self.read("server") or "-"),
                            self.read("prefix")) if os.path.lexists(p)]
        test.assertEqual(left, [], "files of the session left")


class NamespaceCase(unittest.TestCase):
    def setUp(self):
        if not can_unshare("--user", "--map-root-user", "--pid", "--fork", "--mount") \
                and not can_unshare("--pid", "--fork", "--mount"):
            self.skipTest("this machine gives no namespaces: sessions are plain here")


class EndTest(NamespaceCase):
    """Nothing of a session is left, however it ends."""

    def test_killed_or_interrupted_session_leaves_nothing(self):
        ways = [
            # (how, the end, a process group of its own, the session's exit status)
            ("SIGKILL of its top process, as CTest ends a test past its time",
             lambda s: s.proc.kill(), False, -9),
            ("Ctrl-C (SIGINT to the process group)",
             lambda s: os.killpg(s.proc.pid, signal.SIGINT), True, 130),
            ("SIGTERM", lambda s: s.proc.send_signal(signal.SIGTERM), False, 143),
            ("SIGHUP", lambda s: s.proc.send_signal(signal.SIGHUP), False, 129),
        ]
        # Started at once, ended one by one.
        sessions = [Long(self, new_group=new_group) for _, _, new_group, _ in ways]
        for (name, end, _, status), session in zip(ways, sessions):
            with self.subTest(name):
                session.wait_started(self)
                end(session)
                session.assert_nothing_left(self)
                self.assertEqual(session.proc.returncode, status)

    def test_finished_session_leaves_nothing_and_gives_the_command_status(self):
        report = temporary_folder(prefix="vectrim-session-test.")
        self.addCleanup(shutil.rmtree, report, True)
        session = start(
            [SESSION, "sh", "-c", GO_AFTER_NS + 'wineserver -p; wine cmd.exe /c echo ran; '
             'sh -c \'trap "" TERM; exec sleep 600\' & exit 3', "sh", report, "ns"],
            env=session_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        namespace = wait_for_namespace(self, os.path.join(report, "ns"), session)
        out, err = session.communicate(timeout=120)
        self.assertEqual(session.returncode, 3, err)
        self.assertIn("ran", out)
        # Right when the session has ended, not after a grace time.
        self.assertEqual(namespace_pids(namespace), [])


class CrowdTest(NamespaceCase):
    def test_twenty_sessions_at_once_all_start_and_end_clean(self):
        report = temporary_folder(prefix="vectrim-session-test.")
        self.addCleanup(shutil.rmtree, report, True)
        command = GO_AFTER_NS + ': >"/tmp/$3"; echo "display=$DISPLAY"; wine cmd.exe /c echo ran-$2'
        marker = "vectrim-session-marker-" + uuid.uuid4().hex
        sessions = [start([SESSION, "sh", "-c", command, "sh", report, "ns.%d" % n, marker],
                          env=session_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, text=True) for n in range(20)]
        namespaces = {wait_for_namespace(self, os.path.join(report, "ns.%d" % n), session, go=False)
                      for n, session in enumerate(sessions)}
        self.assertEqual(len(namespaces), 20)
        open(os.path.join(report, "go"), "w").close()
        for n, session in enumerate(sessions):
            out, err = session.communicate(timeout=300)
            self.assertEqual(session.returncode, 0, "session %d: %s" % (n, err))
            # Each its own display :0, in a network namespace of its own.
            self.assertIn("display=:0", out)
            self.assertIn("ran-ns.%d" % n, out)
        self.assertEqual([ns for ns in namespaces if namespace_pids(ns)], [])
        self.assertFalse(os.path.exists("/tmp/" + marker))


def reachable_by_others(path):
    """Whether every folder down to PATH lets another user through."""
    path = os.path.abspath(path)
    while True:
        try:
            if not os.stat(path).st_mode & stat.S_IXOTH:
                return False
        except OSError:
            return False
        if path == os.path.dirname(path):
            return True
        path = os.path.dirname(path)


def user_home(test, uid):
    """A HOME for the user: in VECTRIM_SESSION_USER_HOMES (the build tree's),
    kept from run to run as an account's home would be, with the Wine template
    the user's first session made in it; where that folder is missing or
    another user cannot reach it, a folder in /tmp for this run only."""
    homes = os.environ.get("VECTRIM_SESSION_USER_HOMES")
    if homes:
        os.makedirs(homes, exist_ok=True)
    if homes and reachable_by_others(homes):
        home = os.path.join(homes, "uid-%d" % uid)
        os.makedirs(home, exist_ok=True)
    else:
        # In /tmp, which the user can reach whatever the test's TMPDIR is.
        home = temporary_folder(prefix="vectrim-session-test.", dir="/tmp")
        test.addCleanup(shutil.rmtree, home, True)
    os.chown(home, uid, uid)
    return home


class UserTest(NamespaceCase):
    def test_an_ordinary_user_gets_the_same(self):
        # A user id with no account and a HOME of the test's own: the
        # machine's accounts stay as they are.
        uid = free_uid() if os.geteuid() == 0 else None
        if uid is None:
            self.skipTest("running as another user needs root and a free user id")
        home = user_home(self, uid)
        # The user reads the session's scripts from a folder of its own.
        scripts = temporary_folder(prefix="vectrim-session-test.", dir="/tmp")
        self.addCleanup(shutil.rmtree, scripts, True)
        for name in os.listdir(SCRIPTS):
            shutil.copy(os.path.join(SCRIPTS, name), scripts)
        os.chmod(scripts, 0o755)
        as_user = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups"]
        env = session_env({"HOME": home, "USER": None, "LOGNAME": None, "XDG_CACHE_HOME": None,
                           "TMPDIR": None, "VECTRIM_WINE_TEMPLATE": None})
        if subprocess.run(as_user + ["unshare", "--user", "--map-root-user", "true"]).returncode != 0:
            self.skipTest("this machine gives an ordinary user no user namespace")
        session = Long(self, wrap=as_user, session=os.path.join(scripts, "wine-session.sh"), env=env)
        session.wait_started(self)
        self.assertEqual(os.stat(os.path.join(session.report, "started")).st_uid, uid)
        session.proc.kill()
        session.assert_nothing_left(self)
        # Of Wine's, HOME holds only the template in the cache folder.
        self.assertEqual(os.listdir(home), [".cache"])
        self.assertEqual(os.listdir(os.path.join(home, ".cache")), ["vectrim"])


class PlainSessionTest(unittest.TestCase):
    """Where no namespace can be made, a session still runs, ends its Xvfb and
    its prefix's Wine processes, removes the prefix and says what it cannot
    promise. It runs inside a session of its own, so that its display and
    its wineserver's folder stay out of the machine's /tmp."""

    def test_plain_session_where_namespaces_are_refused(self):
        fake = refusing_unshare(self)
        script = r'''
PATH="$1:$PATH" env -u DISPLAY -u WINEPREFIX "$2" sh -c 'exit 3'
echo "no_wine_status=$?"
PATH="$1:$PATH" env -u DISPLAY -u WINEPREFIX "$2" sh -c 'echo "display=$DISPLAY prefix=$WINEPREFIX"; wine cmd.exe /c echo ran; exit 4'
echo "status=$?"
cat /proc/[0-9]*/comm 2>/dev/null | grep -E '^(Xvfb|wine.*|.*\.exe)$' | sed 's/^/running=/'
ls /tmp/.X11-unix | sed 's/^/socket=/'
ls /tmp | grep -E '^wine-[A-Za-z0-9]+$' | sed 's/^/server=/'
'''
        done = subprocess.run([SESSION, "bash", "-c", script, "bash", fake, SESSION],
                              env=session_env(), capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        out = done.stdout
        self.assertIn("ran", out)
        self.assertIn("status=4", out)
        # A command that runs no Wine program leaves no server's folder either (below).
        self.assertIn("no_wine_status=3", out)
        self.assertEqual(done.stderr.count("no namespaces can be made here"), 2, done.stderr)
        fields = dict(word.split("=", 1) for word in out.split() if "=" in word and word.split("=")[0] in
                      ("display", "prefix"))
        # The outer session's display is :0; the plain one took the next.
        self.assertEqual(fields["display"], ":1")
        self.assertFalse(os.path.exists(fields["prefix"]), "the plain session's prefix is left")
        # Only the outer session's Xvfb runs on.
        running = [line for line in out.splitlines() if line.startswith("running=")]
        self.assertEqual(running, ["running=Xvfb"], "processes of the plain session left")
        self.assertEqual([line for line in out.splitlines() if line.startswith("socket=")], ["socket=X0"])
        self.assertEqual([line for line in out.splitlines() if line.startswith("server=")], [],
                         "the plain session's wineserver folder is left in /tmp")


class FilesystemTest(unittest.TestCase):
    """A session starts when /tmp, TMPDIR, HOME and the clone are each on a
    filesystem of its own, and its template is where the caller's environment
    puts it."""

    def test_session_across_filesystems_from_a_clone_under_tmp(self):
        flags = unshare_flags("--mount")
        if os.geteuid() != 0 or not flags:
            self.skipTest("mounting the test's filesystems needs root and a mount namespace")
        # The machine's template, so that no new one is made for the new HOME.
        template = machine_template()
        base = temporary_folder(prefix="vectrim-session-test.", dir="/tmp")
        self.addCleanup(shutil.rmtree, base, True)
        script = r'''
base="$1" template="$2" scripts="$3"
# The test's mounts stay in its namespace, or it does not run.
mount --make-rprivate / 2>/dev/null || mount --make-rprivate /tmp 2>/dev/null || exit 77
set -e
for d in clone tmpdir home; do mkdir "$base/$d"; mount -t tmpfs tmpfs "$base/$d"; done
cp -r "$scripts" "$base/clone/scripts"
echo kept >"$base/tmpdir/kept"
cd "$base/clone"
TMPDIR="$base/tmpdir" HOME="$base/home" VECTRIM_WINE_TEMPLATE="$template" scripts/wine-session.sh sh -c '
  echo "tmpdir=${TMPDIR-unset} kept=$(cat "$1/tmpdir/kept") home=$(stat -c %d "$HOME")"
  echo "prefix=$(stat -c %d "$WINEPREFIX") tmp=$(stat -c %d /tmp) template=$(stat -c %d "$2")"
  wine cmd.exe /c echo ran; echo written >"$1/home/written"' sh "$base" "$template"
echo "written=$(cat "$base/home/written") outer_home=$(stat -c %d "$base/home")"
echo "home_holds=$(ls -A "$base/home" | tr '\n' ,)"
'''
        done = subprocess.run(["unshare", *flags, "bash", "-c", script, "bash", base, template, SCRIPTS],
                              env=session_env({"XDG_CACHE_HOME": None}), capture_output=True, text=True,
                              timeout=300)
        if done.returncode == 77:
            self.skipTest("the test's mounts cannot be kept private here")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        report = dict(word.split("=", 1) for word in done.stdout.split() if "=" in word)
        self.assertIn("ran", done.stdout)
        self.assertEqual(report["tmpdir"], "unset", "the command got TMPDIR")
        self.assertEqual(report["kept"], "kept", "TMPDIR under /tmp is not reachable")
        self.assertEqual(report["written"], "written", "HOME under /tmp is not written through")
        self.assertEqual(report["home"], report["outer_home"])
        # Wine writes nothing of its own into HOME (no menus, no file types).
        self.assertEqual(report["home_holds"], "written,")
        self.assertEqual(len({report["prefix"], report["tmp"], report["template"]}), 3, report)

    def test_cache_folder(self):
        tmp = temporary_folder(prefix="vectrim-session-test.")
        self.addCleanup(shutil.rmtree, tmp, True)
        xdg, home, read_only = (os.path.join(tmp, name) for name in ("xdg", "home", "read-only"))
        for folder in (xdg, home, read_only):
            os.makedirs(folder)
        fallback = tmp + "/vectrim-cache-%d/" % os.getuid()
        cases = [
            # (name, environment, where the template goes)
            ("XDG_CACHE_HOME before HOME", {"XDG_CACHE_HOME": xdg, "HOME": home}, xdg + "/vectrim/"),
            ("HOME without XDG_CACHE_HOME", {"HOME": home}, home + "/.cache/vectrim/"),
            ("read-only HOME", {"HOME": read_only}, fallback),
            ("no HOME", {"HOME": None}, fallback),
        ]
        for name, env, where in cases:
            with self.subTest(name):
                if os.geteuid() == 0 and env.get("HOME") == read_only:
                    # Root writes anywhere; an immutable folder it cannot.
                    if not shutil.which("chattr") or \
                            subprocess.run(["chattr", "+i", read_only], capture_output=True).returncode != 0:
                        continue
                    self.addCleanup(subprocess.run, ["chattr", "-i", read_only])
                elif env.get("HOME") == read_only:
                    os.chmod(read_only, 0o555)
                done = subprocess.run(
                    ["bash", "-c", '. "$1"; template_path "$2"', "bash", os.path.join(SCRIPTS, "wine-template.sh"),
                     tmp], env=session_env({"XDG_CACHE_HOME": None, "VECTRIM_WINE_TEMPLATE": None, **env}),
                    capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(done.stdout.startswith(where + "wine-template-"), done.stdout)


class TmpEntryTest(unittest.TestCase):
    """A session reaches what the caller keeps under /tmp (its own /tmp is
    private), and names what the command leaves there."""

    def test_template_in_tmp_as_the_last_resort_serves_the_session(self):
        # Without HOME and XDG_CACHE_HOME the template's folder is
        # TMPDIR/vectrim-cache-UID, or /tmp/vectrim-cache-UID without TMPDIR:
        # the session reaches it, and makes no other. Inside a session of its
        # own, whose /tmp is private, the folder holds a link to the machine's
        # template; the command gets a prefix and a display of its own, not
        # those of the session around it.
        script = r'''
tmpdir="${3:-/tmp}"
mkdir -p "$tmpdir"
template="$(env -u HOME -u XDG_CACHE_HOME bash -c '. "$1"; template_path "$2"' bash "$1/wine-template.sh" "$tmpdir")"
ln -s "$2" "$template"
env -u HOME -u XDG_CACHE_HOME -u TMPDIR -u VECTRIM_WINE_TEMPLATE -u WINEPREFIX -u DISPLAY ${3:+TMPDIR="$3"} \
  "$1/wine-session.sh" sh -c 'wine cmd.exe /c echo ran' 2>&1
echo "status=$?"
echo "cache_holds=$(ls -A "$(dirname "$template")" | tr '\n' ,)"
echo "tmp_holds=$(ls -A /tmp | grep vectrim-cache | tr '\n' ,)"
'''
        machine = machine_template()
        for tmpdir, in_tmp in (("", "vectrim-cache-%d," % os.getuid()), ("/tmp/vectrim-session-T", "")):
            with self.subTest(TMPDIR=tmpdir or None):
                done = subprocess.run([SESSION, "bash", "-c", script, "bash", SCRIPTS, machine, tmpdir],
                                      env=session_env(), capture_output=True, text=True, timeout=300)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("ran", done.stdout)
                self.assertIn("status=0", done.stdout)
                self.assertNotIn("dropped", done.stdout)
                self.assertIn("cache_holds=%s," % os.path.basename(machine), done.stdout)
                # With TMPDIR set, nothing of it in /tmp.
                self.assertIn("tmp_holds=%s\n" % in_tmp, done.stdout)

    def test_a_prefix_of_the_callers_under_tmp_is_the_callers(self):
        # Also one that Wine is still to make: it must not be made in the
        # session's private /tmp and go with it.
        tmp = temporary_folder(prefix="vectrim-session-test.", dir="/tmp")
        self.addCleanup(shutil.rmtree, tmp, True)
        prefix = os.path.join(tmp, "new", "prefix")
        done = subprocess.run([SESSION, "sh", "-c", 'echo kept >"$WINEPREFIX/kept"'],
                              env=session_env({"WINEPREFIX": prefix}), capture_output=True, text=True,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.exists(os.path.join(prefix, "kept")), "the caller's prefix was not written")

    def test_tmp_entries_the_caller_names_are_reachable(self):
        # Each way of naming a path, with the path in the middle of its word.
        ways = ["path", "list", "option", "argument-list"]
        folders = {}
        for way in ways:
            folders[way] = temporary_folder(prefix="vectrim-session-named.", dir="/tmp")
            self.addCleanup(shutil.rmtree, folders[way], True)
            with open(os.path.join(folders[way], "kept"), "w") as f:
                f.write(way)
        # A file, not a folder, named as it is.
        handle, a_file = tempfile.mkstemp(prefix="vectrim-session-named.", dir="/tmp")
        self.addCleanup(os.remove, a_file)
        with os.fdopen(handle, "w") as f:
            f.write("file")
        env = session_env({"PATH": "/usr/local/bin:%s/bin:%s" % (folders["path"], os.environ["PATH"]),
                           "VECTRIM_TEST_LIST": "/usr/lib:%s/lib:/opt" % folders["list"]})
        done = subprocess.run(
            [SESSION, "sh", "-c", 'for f in /tmp/vectrim-session-named.*; do '
             'if [ -d "$f" ]; then cat "$f/kept"; else cat "$f"; fi; echo; done', "sh",
             "--out=%s/out.xml" % folders["option"], "xml:%s/a:/usr" % folders["argument-list"], a_file],
            env=env, capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(sorted(done.stdout.split()), sorted(ways + ["file"]), done.stderr)

    def test_what_the_command_leaves_in_the_private_tmp_is_named(self):
        left = "vectrim-session-left-" + uuid.uuid4().hex
        done = subprocess.run([SESSION, "sh", "-c", 'echo x >"/tmp/$1"; mkdir "/tmp/.$1"; wine cmd.exe /c echo ran',
                               "sh", left], env=session_env(), capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("ran", done.stdout)
        # Those two, a hidden one too, and none of the session's own
        # (display, wineserver, prefix).
        dropped = [line for line in done.stderr.splitlines() if "dropped" in line]
        self.assertEqual(sorted(dropped), ["wine-session: dropped with the session's /tmp: /tmp/" + name
                                           for name in ("." + left, left)])
        self.assertFalse(os.path.exists("/tmp/" + left))

    def test_wines_own_server_folders_are_not_named(self):
        # A prefix on a read-only mount, where Debian's Wine cannot note its
        # server's folder: every Wine tool makes one of its own in /tmp.
        script = r'''
mkdir "$1/R" && mount --bind "$2" "$1/R" && mount -o remount,bind,ro "$1/R" || exit 77
WINEPREFIX="$1/R" "$3" sh -c 'wine cmd.exe /c echo ran; wine cmd.exe /c echo ran' 2>&1
echo "status=$?"
ls -A /tmp | sed 's/^/outer=/'
'''
        r = temporary_folder(prefix="vectrim-session-test.")
        self.addCleanup(shutil.rmtree, r, True)
        done = subprocess.run([SESSION, "bash", "-c", script, "bash", r, machine_template(), SESSION],
                              env=session_env(), capture_output=True, text=True, timeout=300)
        if done.returncode == 77:
            self.skipTest("no read-only mount can be made here")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("status=", done.stdout)
        self.assertNotIn("dropped", done.stdout)


class ProgramsTest(NamespaceCase):
    """What Wine starts for a session's command: no device manager, no Plug
    and Play service, unless the caller's overrides name them."""

    # The command lists the programs of its namespace while its Wine runs.
    LIST = 'wine cmd.exe /c echo ran; cat /proc/[0-9]*/comm 2>/dev/null | sort -u'

    def programs(self, overrides):
        done = subprocess.run([SESSION, "sh", "-c", self.LIST], env=session_env({"WINEDLLOVERRIDES": overrides}),
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("ran", done.stdout)
        programs = set(done.stdout.split())
        # The list is Wine's: its service manager runs.
        self.assertIn("services.exe", programs)
        return programs

    def test_devices_left_out_unless_the_caller_names_them(self):
        cases = [
            # (the caller's overrides, the programs that run, those that do not)
            (None, set(), {"winedevice.exe", "plugplay.exe"}),
            ("plugplay.exe=b", {"plugplay.exe"}, {"winedevice.exe"}),
            ("mscoree=;winedevice=b", {"winedevice.exe"}, {"plugplay.exe"}),
        ]
        for overrides, running, left_out in cases:
            with self.subTest(overrides):
                programs = self.programs(overrides)
                self.assertEqual(running - programs, set(), "not running")
                self.assertEqual(left_out & programs, set(), "running")


class PrefixTest(NamespaceCase):
    """What Wine writes in a prefix is saved before the session ends, and the
    session leaves nothing in TMPDIR or /tmp, with TMPDIR set or not, in both
    kinds of session. Each case runs inside a session of its own, so that
    what a plain session leaves shows in that session's /tmp."""

    CASE = r'''
r="$1" session="$2" kind="$3" tmpdir="$4" prefix="$5" fake="$7"
ls -A /tmp >"$r/tmp.before"
[ "$kind" = namespace ] || PATH="$fake:$PATH"
unset TMPDIR WINEPREFIX DISPLAY
[ -z "$tmpdir" ] || export TMPDIR="$tmpdir"
[ -z "$prefix" ] || export WINEPREFIX="$prefix"
"$session" sh -c 'wine reg add "HKCU\Software\VectrimTest" /v case /d "$1" /f && echo "prefix=$WINEPREFIX"' \
  sh "$6" >"$r/out" 2>"$r/errors"
echo $? >"$r/status"
ls -A /tmp >"$r/tmp"
'''

    def test_prefix_keeps_what_wine_wrote_and_nothing_is_left(self):
        template = machine_template()
        cases = []
        for kind in ("namespace", "plain"):
            for tmpdir in ("TMPDIR set", "no TMPDIR"):
                for prefix in ("the caller's prefix", "a private prefix"):
                    # The caller's prefix is one that Wine makes in the
                    # session in the first case, one that exists in the others.
                    made_by_wine = prefix == "the caller's prefix" and not cases
                    name = "%s, %s, %s%s" % (kind, tmpdir, prefix, " made by Wine" if made_by_wine else "")
                    r = temporary_folder(prefix="vectrim-session-test.", dir="/tmp")
                    self.addCleanup(shutil.rmtree, r, True)
                    callers = None
                    if prefix == "the caller's prefix":
                        callers = os.path.join(r, "P") if made_by_wine else prefix_like_the_callers(self, template)
                    fake = refusing_unshare(self, r) if kind == "plain" else ""
                    if tmpdir == "TMPDIR set":
                        os.mkdir(os.path.join(r, "T"))
                    value = uuid.uuid4().hex
                    args = [r, SESSION, kind, os.path.join(r, "T") if tmpdir == "TMPDIR set" else "",
                            callers or "", value, fake]
                    proc = start([SESSION, "bash", "-c", self.CASE, "bash", *args], env=session_env(),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 text=True)
                    cases.append((name, r, value, callers, proc))
        for name, r, value, callers, proc in cases:
            with self.subTest(name):
                _, outer_errors = proc.communicate(timeout=300)
                self.assertEqual(proc.returncode, 0, outer_errors)
                read = lambda part: open(os.path.join(r, part)).read()
                self.assertEqual(read("status").strip(), "0", read("errors"))
                self.assertNotIn("could not save", read("errors"))
                if "caller's" in name:
                    self.assertTrue(os.path.exists(os.path.join(callers, "user.reg")),
                                    "the caller's prefix has no user.reg")
                    with open(os.path.join(callers, "user.reg"), errors="replace") as f:
                        registry = f.read()
                    # Not assertIn: the prefix's registry is long.
                    self.assertTrue("VectrimTest" in registry and value in registry,
                                    "what Wine wrote is not in the caller's prefix")
                else:
                    prefix = read("out").strip().split("=", 1)[1]
                    self.assertFalse(os.path.exists(prefix), "the private prefix is left")
                if "TMPDIR set" in name:
                    self.assertEqual(os.listdir(os.path.join(r, "T")), [], "left in TMPDIR")
                # What the outer session's /tmp had before the case ran is its own.
                left = sorted(set(read("tmp").splitlines()) - set(read("tmp.before").splitlines()))
                self.assertEqual(left, [], "left in /tmp")


class InterruptedPrefixTest(NamespaceCase):
    """What Wine wrote in a prefix of the caller's is saved when the session
    is interrupted, in both kinds of session."""

    # Writes the value, says so, and keeps a Wine program running, so that the
    # wineserver has not saved the prefix yet when the signal comes.
    INTERRUPTED = r'''
wine reg add "HKCU\Software\VectrimTest" /v case /d "$2" /f >/dev/null 2>&1 || exit 9
: >"$1/ready"
exec wine cmd.exe /c "ping -n 300 127.0.0.1" >/dev/null 2>&1
'''

    def test_interrupted_session_keeps_what_wine_wrote_in_the_callers_prefix(self):
        template = machine_template()
        cases = []
        for kind in ("namespace", "plain"):
            for name, number, to_group in (("INT to the group", signal.SIGINT, True),
                                           ("TERM", signal.SIGTERM, False), ("HUP", signal.SIGHUP, False)):
                r = temporary_folder(prefix="vectrim-session-test.", dir="/tmp")
                self.addCleanup(shutil.rmtree, r, True)
                os.mkdir(os.path.join(r, "T"))
                env = session_env()
                callers = prefix_like_the_callers(self, template)
                env.update(TMPDIR=os.path.join(r, "T"), WINEPREFIX=callers)
                if kind == "plain":
                    env["PATH"] = refusing_unshare(self, r) + ":" + env["PATH"]
                value = uuid.uuid4().hex
                proc = start([SESSION, "bash", "-c", self.INTERRUPTED, "bash", r, value], env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True, start_new_session=True)
                cases.append(("%s, %s" % (kind, name), r, value, callers, number, to_group, proc))
        for name, r, value, callers, number, to_group, proc in cases:
            with self.subTest(name):
                wait_for_file(self, os.path.join(r, "ready"), proc)
                (os.killpg if to_group else os.kill)(proc.pid, number)
                _, errors = proc.communicate(timeout=120)
                self.assertEqual(proc.returncode, 128 + number, errors)
                self.assertNotIn("could not save", errors)
                with open(os.path.join(callers, "user.reg"), errors="replace") as f:
                    self.assertTrue(value in f.read(), "what Wine wrote is not in the caller's prefix")
                self.assertEqual(os.listdir(os.path.join(r, "T")), [], "left in TMPDIR")


    # A wineserver that takes 3 s to save: a process named like Wine's in a
    # folder named as Wine names a server's (which is how a session finds the
    # server of a prefix), in a session of its own, as Wine's is; and the
    # `wineserver` the session asks to stop it and waits with. $2 says where
    # the server works: in its folder, or in the prefix, as Wine's does while
    # it saves (which it does as its last client ends), holding its folder
    # open. $3 "ends": the command ends by itself once the server runs.
    SLOW_SERVER = r"""
id="$(stat -L -c '%D %i' "$WINEPREFIX")"
folder="$1/server-${id% *}-$(printf %x "${id#* }")"
mkdir "$folder"
work="$folder"
[ "$2" = folder ] || work="$WINEPREFIX"
(cd "$work" && exec setsid "$1/bin/wineserver-stand-in" "$1" </dev/null >/dev/null 2>&1 5<"$folder") &
while [ ! -e "$1/server.pid" ]; do sleep 0.05; done
: >"$1/ready"
[ "$3" != ends ] || exit 0
while :; do sleep 0.1; done
"""
    STAND_INS = {
        "wineserver-stand-in": '#!/bin/sh\necho $$ >"$1/server.pid"\nwhile :; do sleep 1; done\n',
        "wineserver": '#!/bin/sh\ncase "$1" in\n  -k) kill "$(cat "%(r)s/server.pid")" ;;\n'
                      '  -w) sleep 3; echo saved >"$WINEPREFIX/saved" ;;\nesac\n',
    }

    # And a session whose command ends: a server that is saving as the
    # session ends is waited for too.
    def test_interrupted_session_gives_wine_the_time_it_takes_to_save(self):
        cases = []
        for kind, path in kinds(self):
            for work in ("folder", "prefix"):
                for name, number, to_group in (("INT to the group", signal.SIGINT, True),
                                               ("TERM", signal.SIGTERM, False), ("the command ends", None, False)):
                    r = temporary_folder(prefix="vectrim-session-test.")
                    self.addCleanup(shutil.rmtree, r, True)
                    # What a session that fails leaves running.
                    self.addCleanup(lambda r=r: [os.kill(pid, signal.SIGKILL) for pid in processes_naming(r)])
                    os.mkdir(os.path.join(r, "bin"))
                    os.mkdir(os.path.join(r, "P"))
                    for tool, text in self.STAND_INS.items():
                        with open(os.path.join(r, "bin", tool), "w") as f:
                            f.write(text % {"r": r})
                        os.chmod(os.path.join(r, "bin", tool), 0o755)
                    env = session_env({"PATH": os.path.join(r, "bin") + ":" + path, "DISPLAY": ":99",
                                       "WINEPREFIX": os.path.join(r, "P")})
                    proc = start([SESSION, "sh", "-c", self.SLOW_SERVER, "sh", r, work,
                                  "stays" if number else "ends"], env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                 start_new_session=True, preexec_fn=callers_dispositions())
                    cases.append(("%s, server in its %s, %s" % (kind, work, name), r, number, to_group, proc))
        for name, r, number, to_group, proc in cases:
            with self.subTest(name):
                wait_for_file(self, os.path.join(r, "ready"), proc, 60)
                if number:
                    (os.killpg if to_group else os.kill)(proc.pid, number)
                _, errors = proc.communicate(timeout=120)
                self.assertEqual(proc.returncode, 128 + number if number else 0, errors)
                self.assertTrue(os.path.exists(os.path.join(r, "P", "saved")), "the session did not wait for Wine")


def kinds(test):
    """The kinds of session this machine gives, each with the PATH that makes
    it: a namespace session where namespaces can be made, and always a plain
    one, whose `unshare` refuses."""
    found = []
    if can_unshare("--user", "--map-root-user", "--pid", "--fork", "--mount") \
            or can_unshare("--pid", "--fork", "--mount"):
        found.append(("namespace", os.environ["PATH"]))
    found.append(("plain", refusing_unshare(test) + ":" + os.environ["PATH"]))
    return found


def callers_dispositions(ignored=()):
    """A preexec_fn: the caller's dispositions of the signals a shell changes
    for what it starts, IGNORED ignored and the others the default (as a
    terminal's shell gives a command it runs)."""
    def apply():
        for number in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM):
            signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)
    return apply


def processes_naming(word):
    """The processes whose command line has WORD in it."""
    found = []
    for name in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % name, "rb") as f:
                if word.encode() in f.read():
                    found.append(int(name))
        except (OSError, ValueError):
            pass
    return found


def kill_processes_naming(word):
    """Ends what a failed case left running: a command whose arguments name
    WORD, its folder."""
    for pid in processes_naming(word):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


class CommandTest(unittest.TestCase):
    """How a session starts its command, in both kinds of session: its
    arguments, the signal dispositions the caller gave the session, its own
    status; and how an interrupted session ends it."""

    def quiet_env(self, path):
        """A session that needs neither a template nor a display of its own:
        a prefix of the caller's (an empty folder) and a display named."""
        prefix = temporary_folder(prefix="vectrim-session-test.")
        self.addCleanup(shutil.rmtree, prefix, True)
        return session_env({"PATH": path, "DISPLAY": ":99", "WINEPREFIX": prefix})

    def test_arguments_and_options(self):
        cases = [
            # (arguments, status, what standard output or error has)
            (["--help"], 0, "usage: wine-session.sh"),
            ([], 2, "usage: wine-session.sh"),
            (["--bogus"], 2, "wine-session: unknown option --bogus"),
            (["--", "--help"], 127, "wine-session: --help: command not found"),
            (["vectrim-no-such-command"], 127, "wine-session: vectrim-no-such-command: command not found"),
            (["--", "sh", "-c", 'echo "ran $1"', "sh", "--check"], 0, "ran --check"),
        ]
        for kind, path in kinds(self):
            for args, status, text in cases:
                with self.subTest(kind=kind, args=args):
                    done = subprocess.run([SESSION, *args], env=self.quiet_env(path), capture_output=True,
                                          text=True, timeout=60, stdin=subprocess.DEVNULL)
                    self.assertEqual(done.returncode, status, done.stderr)
                    self.assertIn(text, done.stdout + done.stderr)
                    if args == ["--help"]:
                        self.assertEqual(done.stderr, "")

    def test_command_has_the_callers_signals_and_its_own_status(self):
        interrupted = ("import os, signal, time\ntry:\n    os.kill(os.getpid(), signal.SIGINT)\n"
                       "    time.sleep(30)\nexcept KeyboardInterrupt:\n    print('interrupted')\n")
        cases = [
            # (name, command, what the caller ignores, status, output)
            ("its own INT", ["sh", "-c", "kill -INT $$; echo survived"], (), 130, ""),
            ("its own QUIT", ["sh", "-c", "kill -QUIT $$; echo survived"], (), 131, ""),
            ("its own KILL", ["sh", "-c", "kill -KILL $$; echo survived"], (), 137, ""),
            ("a Python command's Ctrl-C", [sys.executable, "-c", interrupted], (), 0, "interrupted"),
            ("INT that the caller ignores", ["sh", "-c", "kill -INT $$; echo survived"], (signal.SIGINT,), 0,
             "survived"),
            ("QUIT that the caller ignores", ["sh", "-c", "kill -QUIT $$; kill -INT $$; echo survived"],
             (signal.SIGQUIT,), 130, ""),
        ]
        for kind, path in kinds(self):
            for name, command, ignored, status, out in cases:
                with self.subTest(kind=kind, case=name):
                    done = subprocess.run([SESSION, *command], env=self.quiet_env(path), capture_output=True,
                                          text=True, timeout=60, stdin=subprocess.DEVNULL,
                                          preexec_fn=callers_dispositions(ignored))
                    self.assertEqual(done.returncode, status, done.stderr)
                    self.assertEqual(done.stdout.strip(), out)
                    # The status says how it ended; no shell's note of it ("line 125: ... Killed").
                    self.assertEqual([line for line in done.stderr.splitlines() if "no namespaces" not in line], [])

    # Notes the signal that reached it and whether its private prefix was
    # still there then, and ends; or ($2 = ignore) ignores them all.
    INTERRUPTED = r"""
note() {
  if [ -f "$WINEPREFIX/system.reg" ]; then echo "$1 with the prefix" >"$2/trapped"; else echo "$1 without" >"$2/trapped"; fi
  exit 5
}
if [ "$2" = ignore ]; then trap "" INT TERM HUP; else for s in INT TERM HUP; do trap "note $s $1" $s; done; fi
echo "$WINEPREFIX" >"$1/prefix.new"; mv "$1/prefix.new" "$1/prefix"
while :; do sleep 0.1; done
"""

    def test_interrupted_session_ends_its_command_before_it_removes_anything(self):
        self.assertTrue(os.path.isdir(machine_template()))
        cases = []
        for kind, path in kinds(self):
            for name, number, to_group, how in (
                    ("Ctrl-C (INT to the group)", signal.SIGINT, True, "note"),
                    ("TERM to the session", signal.SIGTERM, False, "note"),
                    ("HUP to the session", signal.SIGHUP, False, "note"),
                    ("TERM to a command that ignores it: killed", signal.SIGTERM, False, "ignore")):
                r = temporary_folder(prefix="vectrim-session-test.")
                self.addCleanup(shutil.rmtree, r, True)
                self.addCleanup(kill_processes_naming, r)
                # A private prefix, a display named: no Xvfb.
                env = session_env({"PATH": path, "DISPLAY": ":99"})
                proc = start([SESSION, "sh", "-c", self.INTERRUPTED, "sh", r, how], env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True, start_new_session=True, preexec_fn=callers_dispositions())
                cases.append(("%s, %s" % (kind, name), r, number, to_group, how, proc))
        for name, r, number, to_group, how, proc in cases:
            with self.subTest(name):
                wait_for_file(self, os.path.join(r, "prefix"), proc)
                (os.killpg if to_group else os.kill)(proc.pid, number)
                _, errors = proc.communicate(timeout=120)
                self.assertEqual(proc.returncode, 128 + number, errors)
                # The command (its folder is among its arguments) ended with the session.
                self.assertTrue(wait_until(lambda: not processes_naming(r), 10), "the command is left running")
                if how == "note":
                    with open(os.path.join(r, "trapped")) as f:
                        self.assertEqual(f.read().strip(), "%s with the prefix" % signal.Signals(number).name[3:])
                with open(os.path.join(r, "prefix")) as f:
                    self.assertFalse(os.path.exists(f.read().strip()), "the private prefix is left")


class OuterServerTest(NamespaceCase):
    """A Wine program of the caller's open on a prefix, its wineserver running
    outside: a session on that prefix reaches that server, or refuses and
    says how to stop it; what it writes is never lost without a word. Each
    case runs inside a session of its own (the caller's /tmp and display)."""

    CASE = r'''
r="$1" session="$2" kind="$3" tmpdir="$4" value="$5" fake="$6" outer="$7"
export WINEPREFIX="$r/P"
[ -z "$tmpdir" ] || export TMPDIR="$tmpdir"
if [ "$outer" = yes ]; then
  # The caller's Wine program, open on the prefix: its server started first
  # (two Wine tools that start at once on a prefix race for its folder).
  wine cmd.exe /c echo ready >"$r/outer" 2>&1 || exit 0
  sleep 600 | wine cmd.exe /k >/dev/null 2>&1 &
  program=$!
  wine cmd.exe /c echo ready >>"$r/outer" 2>&1 || exit 0
fi
ls -A /tmp >"$r/tmp.before"
[ "$kind" = namespace ] || PATH="$fake:$PATH"
"$session" wine reg add 'HKCU\Software\VectrimOuter' /v y /d "$value" /f >"$r/out" 2>"$r/errors"
echo $? >"$r/status"
[ "$outer" != yes ] || { kill -0 "$program" 2>/dev/null && echo yes >"$r/still_open"; }
ls -A /tmp >"$r/tmp"
# The caller ends its Wine: the server saves the prefix.
wineserver -k; wineserver -w
'''

    def test_a_session_reaches_the_server_that_runs_for_the_prefix_or_refuses(self):
        template = machine_template()
        cases = []
        for kind in ("namespace", "plain"):
            for outer, tmpdir, reached in (
                    ("yes", False, True), ("yes", True, kind == "namespace"), ("no", False, True)):
                name = "%s, %s, %s" % (kind, "the caller's program open" if outer == "yes" else "no program open",
                                       "its server in TMPDIR" if tmpdir else "no TMPDIR")
                callers = prefix_like_the_callers(self, template)
                r = os.path.dirname(callers)
                fake = refusing_unshare(self, r) if kind == "plain" else ""
                if tmpdir:
                    os.mkdir(os.path.join(r, "T"))
                value = uuid.uuid4().hex
                proc = start([SESSION, "bash", "-c", self.CASE, "bash", r, SESSION, kind,
                              os.path.join(r, "T") if tmpdir else "", value, fake, outer],
                             env=session_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
                cases.append((name, r, value, outer, reached, proc))
        for name, r, value, outer, reached, proc in cases:
            with self.subTest(name):
                _, outer_errors = proc.communicate(timeout=300)
                self.assertEqual(proc.returncode, 0, outer_errors)
                read = lambda part: open(os.path.join(r, part)).read()
                if outer == "yes" and "ready" not in read("outer"):
                    self.skipTest("Wine does not run here with TMPDIR set: " + read("outer"))
                with open(os.path.join(r, "P", "user.reg"), errors="replace") as f:
                    saved = value in f.read()
                if reached:
                    self.assertEqual(read("status").strip(), "0", read("errors"))
                    self.assertTrue(saved, "what the session wrote is lost")
                    if outer == "yes":
                        self.assertTrue(os.path.exists(os.path.join(r, "still_open")),
                                        "the session ended the caller's program")
                else:
                    errors = read("errors")
                    self.assertEqual(read("status").strip(), "1", errors)
                    self.assertIn(os.path.join(r, "P"), errors)
                    self.assertIn("TMPDIR=%s wineserver -k" % os.path.join(r, "T"), errors)
                    self.assertFalse(saved, "the command ran")
                # Nothing of the session's is left in the caller's /tmp.
                left = sorted(set(read("tmp").splitlines()) - set(read("tmp.before").splitlines()))
                self.assertEqual(left, [], "left in /tmp")


    # Wine's own layout (not Debian's): a server's folder in /tmp/.wine-UID,
    # which the prefix does not name. A stand-in: a process named like Wine's
    # server in that folder, with its socket.
    OWN_LAYOUT = r"""
r="$1" session="$2" kind="$3" fake="$4" python="$5"
export WINEPREFIX="$r/P"
mkdir -p "$WINEPREFIX"
# Named as Wine names it, here and in the session (whose command does not
# name it: a path it names would be reachable anyway).
where='id="$(stat -L -c "%D %i" "$WINEPREFIX")"; folder="/tmp/.wine-$(id -u)/server-${id% *}-$(printf %x "${id#* }")"'
eval "$where"
mkdir -p "$folder"
(cd "$folder" && "$python" -c 'import socket; socket.socket(socket.AF_UNIX).bind("socket")' \
  && exec "$r/wineserver-stand-in" "$r/server.pid") </dev/null >/dev/null 2>&1 &
while [ ! -s "$r/server.pid" ]; do sleep 0.05; done
[ "$kind" = namespace ] || PATH="$fake:$PATH"
"$session" sh -c "$where"'; test -S "$folder/socket" && echo reached' >"$r/out" 2>"$r/errors"
echo $? >"$r/status"
"""

    def test_a_server_in_wines_own_layout_is_reached(self):
        for kind in ("namespace", "plain"):
            with self.subTest(kind):
                r = temporary_folder(prefix="vectrim-session-test.")
                self.addCleanup(shutil.rmtree, r, True)
                with open(os.path.join(r, "wineserver-stand-in"), "w") as f:
                    f.write('#!/bin/sh\necho $$ >"$1"\nwhile :; do sleep 1; done\n')
                os.chmod(os.path.join(r, "wineserver-stand-in"), 0o755)
                fake = refusing_unshare(self, r) if kind == "plain" else ""
                done = subprocess.run([SESSION, "bash", "-c", self.OWN_LAYOUT, "bash", r, SESSION, kind, fake,
                                       sys.executable], env=session_env(), capture_output=True, text=True,
                                      timeout=120)
                self.assertEqual(done.returncode, 0, done.stderr)
                read = lambda part: open(os.path.join(r, part)).read()
                self.assertEqual(read("status").strip(), "0", read("errors"))
                self.assertEqual(read("out").strip(), "reached")

class TemplateTest(NamespaceCase):
    """How the template is made (wine-template.sh), each case inside a session
    of its own, whose /tmp shows what the making leaves there."""

    # Stand-ins for Wine's tools that make a prefix as Debian's Wine does: a
    # server folder in /tmp, named in the prefix's wineserver file.
    STAND_INS = {
        "wineboot": '#!/bin/sh\nd="$(mktemp -d /tmp/wine-XXXXXX)" && mkdir "$d/server-1-2" && : >"$d/server-1-2/lock" '
                    '&& echo "${d#/tmp/}" >"$WINEPREFIX/wineserver" && : >"$WINEPREFIX/user.reg"\n',
        "wine": "#!/bin/sh\nexit 0\n",
        "wineserver": "#!/bin/sh\nexit 0\n",
    }

    def test_a_made_template_leaves_nothing_in_tmp(self):
        tools = temporary_folder(prefix="vectrim-session-test.")
        self.addCleanup(shutil.rmtree, tools, True)
        for name, text in self.STAND_INS.items():
            with open(os.path.join(tools, name), "w") as f:
                f.write(text)
            os.chmod(os.path.join(tools, name), 0o755)
        script = r'''
ls -A /tmp >"$2/tmp.before"
PATH="$2:$PATH" bash -c '. "$1/wine-template.sh"; template_make "$2/cache/wine-template-x"' bash "$1" "$2" || exit 1
ls -A /tmp >"$2/tmp"
ls -A "$2/cache/wine-template-x" >"$2/made"
'''
        done = subprocess.run([SESSION, "bash", "-c", script, "bash", SCRIPTS, tools], env=session_env(),
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        read = lambda part: open(os.path.join(tools, part)).read().split()
        self.assertEqual(read("made"), ["user.reg"])
        self.assertEqual(sorted(set(read("tmp")) - set(read("tmp.before"))), [], "the server's folder is left")

    def test_a_full_disk_is_named(self):
        # A small filesystem, nearly full: Wine cannot write a prefix there,
        # nor its log.
        script = r'''
mkdir /tmp/full && mount -t tmpfs -o size=8m tmpfs /tmp/full || exit 77
head -c 7m /dev/zero >/tmp/full/filler
ls -A /tmp >"$1/tmp.before"
env -u VECTRIM_WINE_TEMPLATE -u WINEPREFIX -u DISPLAY XDG_CACHE_HOME=/tmp/full "$2" true 2>"$1/errors"
echo $? >"$1/status"
ls -A /tmp >"$1/tmp"
'''
        r = temporary_folder(prefix="vectrim-session-test.")
        self.addCleanup(shutil.rmtree, r, True)
        done = subprocess.run([SESSION, "bash", "-c", script, "bash", r, SESSION], env=session_env(),
                              capture_output=True, text=True, timeout=300)
        if done.returncode == 77:
            self.skipTest("no filesystem of its own can be mounted here")
        self.assertEqual(done.returncode, 0, done.stderr)
        read = lambda part: open(os.path.join(r, part)).read()
        self.assertEqual(read("status").strip(), "1")
        self.assertIn("No space left on device", read("errors"))
        self.assertIn("/tmp/full/vectrim", read("errors"))
        self.assertNotIn("template.log", read("errors"), "it points at a log it could not write")
        # Nor is the server's folder of the failed start left.
        self.assertEqual(sorted(set(read("tmp").split()) - set(read("tmp.before").split())), [])


GROUPS = {"filesystems": [FilesystemTest], "tmp_entries": [TmpEntryTest], "ends": [EndTest],
          "crowd": [CrowdTest], "user": [UserTest], "plain": [PlainSessionTest], "programs": [ProgramsTest],
          "prefixes": [PrefixTest], "prefixes_interrupted": [InterruptedPrefixTest], "command": [CommandTest],
          "outer_server": [OuterServerTest], "template": [TemplateTest]}

if __name__ == "__main__":
    on_interrupt(_end_sessions)
    install()
    if len(sys.argv) != 2 or sys.argv[1] not in GROUPS:
        sys.exit("usage: test_wine_session.py " + "|".join(GROUPS))
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(case)
                               for case in GROUPS[sys.argv[1]])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun and len(result.skipped) == result.testsRun:
        sys.exit(77)
