"""Tests of one build at a time in a clone (steps_lock_build of
scripts/steps.sh): a second test.sh or run.sh in the clone says that it waits
for the first, naming it, and builds only once the first has ended; one
interrupted while it waits ends at once with 128 + the signal's number and
leaves nothing.

  test_build_lock.py [unittest args]

The scripts run in a copy of the clone, under a path with a space in it,
whose setup, build, sanitizer step, Wine check and CTest are stand-ins. Runs
on the build host."""

import os
import shutil
import signal
import subprocess
import unittest

from script_cleanup import install, on_interrupt, temporary_folder
from script_waits import wait_until

SCRIPTS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "scripts")

# The build notes when it starts and ends, under the name of the run
# (VECTRIM_TEST_NAME); the run that VECTRIM_TEST_HOLD names waits in it
# until the file VECTRIM_TEST_RELEASE exists (or the test's folder, HOME, is
# gone).
BUILD = r'''#!/bin/sh
echo "$VECTRIM_TEST_NAME build started" >>"$VECTRIM_TEST_LOG"
if [ "$VECTRIM_TEST_NAME" = "$VECTRIM_TEST_HOLD" ]; then
  until [ -e "$VECTRIM_TEST_RELEASE" ] || [ ! -d "$HOME" ]; do sleep 0.05; done
fi
echo "$VECTRIM_TEST_NAME build ended" >>"$VECTRIM_TEST_LOG"
'''
CTEST = '#!/bin/sh\necho "$VECTRIM_TEST_NAME ctest $2" >>"$VECTRIM_TEST_LOG"\n'
# What each script gives with these stand-ins: run.sh finds no program
# after the build.
STATUS = {"test.sh": 0, "run.sh": 1}

_runs = []


def _end_runs():
    for run in _runs:
        if run.poll() is None:
            run.kill()


def parent(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError):
        return 0


def lock_holders_besides(lock, run):
    """The processes that have the file LOCK open, but for RUN and those it
    started."""
    holders = set()
    for pid in map(int, filter(str.isdigit, os.listdir("/proc"))):
        ancestor = pid
        while ancestor > 1 and ancestor != run.pid:
            ancestor = parent(ancestor)
        if ancestor == run.pid:
            continue
        try:
            for fd in os.listdir("/proc/%d/fd" % pid):
                if os.readlink("/proc/%d/fd/%s" % (pid, fd)) == lock:
                    holders.add(pid)
        except OSError:
            pass
    return holders


def files_under(folder):
    return sorted(os.path.join(d, n) for d, subdirs, names in os.walk(folder) for n in names + subdirs)


class BuildLockTest(unittest.TestCase):
    def make_clone(self):
        """A copy of the clone for a case of its own."""
        self.work = temporary_folder(prefix="vectrim lock-test.")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.clone = os.path.join(self.work, "clone")
        shutil.copytree(SCRIPTS, os.path.join(self.clone, "scripts"))
        tools = os.path.join(self.work, "bin")
        os.mkdir(tools)
        ok = "#!/bin/sh\nexit 0\n"
        for path, text in (("scripts/setup.sh", ok), ("scripts/build.sh", BUILD), ("scripts/sanitize.sh", ok),
                           ("scripts/wine-session.sh", ok), ("../bin/ctest", CTEST),
                           ("../bin/nproc", "#!/bin/sh\necho 8\n")):
            path = os.path.normpath(os.path.join(self.clone, path))
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        self.log = os.path.join(self.work, "log")
        self.release = os.path.join(self.work, "release")
        self.env = dict(os.environ, PATH=tools + ":" + os.environ["PATH"], TMPDIR=self.work, HOME=self.work,
                        VECTRIM_TEST_LOG=self.log, VECTRIM_TEST_HOLD="first", VECTRIM_TEST_RELEASE=self.release)

    def start(self, script, name):
        errors = os.path.join(self.work, name + ".errors")
        with open(errors, "w") as f:
            run = subprocess.Popen([os.path.join(self.clone, "scripts", script)], cwd=self.clone,
                                   env=dict(self.env, VECTRIM_TEST_NAME=name), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=f, start_new_session=True)
        _runs.append(run)
        self.addCleanup(run.kill)
        run.errors = errors
        return run

    def lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    @staticmethod
    def errors(run):
        with open(run.errors) as f:
            return f.read()

    def wait_for(self, condition, what):
        self.assertTrue(wait_until(condition, 60), "still waiting for " + what)

    def start_waiting(self, first, first_script, second_script):
        """A second run, beside the first that holds in its build: it says
        that it waits, naming the first, and does not build."""
        second = self.start(second_script, "second")
        self.wait_for(lambda: "waiting for" in self.errors(second) or second.poll() is not None
                      or "second build started" in self.lines(), "the second run to wait")
        self.assertIn("waiting for the build that runs in %s/build (%s, process %d) to end" % (
            self.clone, os.path.join(self.clone, "scripts", first_script), first.pid), self.errors(second))
        self.assertNotIn("second build started", self.lines())
        return second

    def start_first(self, script):
        self.make_clone()
        first = self.start(script, "first")
        self.wait_for(lambda: "first build started" in self.lines(), "the first build")
        return first

    def test_a_second_run_waits_for_the_first_and_then_builds(self):
        for first_script, second_script in (("test.sh", "test.sh"), ("run.sh", "test.sh"), ("test.sh", "run.sh")):
            with self.subTest(first=first_script, second=second_script):
                first = self.start_first(first_script)
                second = self.start_waiting(first, first_script, second_script)
                open(self.release, "w").close()
                self.assertEqual(first.wait(timeout=60), STATUS[first_script], self.errors(first))
                self.assertEqual(second.wait(timeout=60), STATUS[second_script], self.errors(second))
                # Every step of the first run came before the second's build.
                lines = self.lines()
                self.assertIn("second build ended", lines)
                firsts = [i for i, line in enumerate(lines) if line.startswith("first ")]
                self.assertLess(max(firsts), lines.index("second build started"), lines)

    def test_a_run_interrupted_while_it_waits_ends_at_once_and_leaves_nothing(self):
        for name, number, to_group in (("INT (Ctrl-C to the group)", signal.SIGINT, True),
                                       ("TERM", signal.SIGTERM, False), ("HUP", signal.SIGHUP, False)):
            for script in ("test.sh", "run.sh"):
                with self.subTest(signal=name, script=script):
                    first = self.start_first("test.sh")
                    lock = os.path.join(self.clone, "build", ".lock")
                    files = files_under(self.clone)
                    first_errors = self.errors(first)
                    first_lines = self.lines()
                    second = self.start_waiting(first, "test.sh", script)
                    if to_group:
                        os.killpg(second.pid, number)
                    else:
                        second.send_signal(number)
                    self.assertEqual(second.wait(timeout=60), 128 + number, self.errors(second))
                    self.assertEqual(lock_holders_besides(lock, first), set(), "processes of the interrupted run left")
                    self.assertEqual(files_under(self.clone), files)
                    self.assertEqual(self.lines(), first_lines)
                    self.assertEqual(self.errors(first), first_errors)
                    open(self.release, "w").close()
                    self.assertEqual(first.wait(timeout=60), 0, self.errors(first))
                    self.assertNotIn("second build started", self.lines())


if __name__ == "__main__":
    on_interrupt(_end_runs)
    install()
    unittest.main(verbosity=2)
