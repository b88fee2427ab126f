"""Tests of how the project's scripts end when interrupted: scripts/steps.sh
and its users scripts/test.sh and scripts/run.sh.

A script is interrupted while a step runs whose process group holds a child
that ends on TERM and, in the other kind of step, one that ignores TERM. When
the script has returned, every process of the step's group is gone, and its
exit status is 128 + the signal's number. test.sh and run.sh run in a copy of
the clone whose setup and build are stand-ins: the build is the step. The
copies' paths have a space in them, as a clone's may.
"""

import os
import shutil
import signal
import subprocess
import sys
import unittest

from script_cleanup import install, on_interrupt, temporary_folder
from script_waits import wait_until

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPTS = os.path.join(ROOT, "scripts")

# A step's command: it notes the pid of every process of its group in "$1",
# then waits. $2 says whether one child ignores TERM, or takes 15 s to end on
# TERM (as a Wine session whose command ignores TERM takes 10 s), noting in
# "$1.ended" that it ended by itself.
STEP = r'''
sleep 600 &
echo $! >>"$1"
if [ "$2" = ignores-term ]; then
  sh -c 'trap "" TERM; exec sleep 600' &
  echo $! >>"$1"
fi
if [ "$2" = ends-slowly ]; then
  sh -c 'trap "sleep 15; echo >\"\$0.ended\"; exit 0" TERM; while :; do sleep 1; done' "$1" &
  echo $! >>"$1"
fi
echo $$ >>"$1"
mv "$1" "$1.ready"
wait
'''

SIGNALS = [("INT (Ctrl-C to the group)", signal.SIGINT, True), ("TERM", signal.SIGTERM, False),
           ("HUP", signal.SIGHUP, False)]
STEP_KINDS = ["ends-on-term", "ignores-term", "ends-slowly"]


def start_time(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[19]
    except OSError:
        return None


# Scripts the test started; a test run that is interrupted kills them and
# what they left.
_started = []


def _end_scripts():
    for run in _started:
        run.kill_all()


class Interrupted:
    """A script started with its step under way; PIDS the step's processes."""

    def __init__(self, test, args, cwd, env, pids_file):
        self.pids_file = pids_file
        # Not a pipe: a process left behind would hold it open.
        self.errors = pids_file + ".errors"
        with open(self.errors, "w") as errors:
            self.proc = subprocess.Popen(args, cwd=cwd, env=env, start_new_session=True,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=errors)
        _started.append(self)
        test.addCleanup(self.kill_all)
        self.pids = []

    def read_errors(self):
        with open(self.errors) as f:
            return f.read()

    def wait_ready(self, test):
        ready = self.pids_file + ".ready"
        if not wait_until(lambda: os.path.exists(ready) or self.proc.poll() is not None, 60) \
                or not os.path.exists(ready):
            test.fail("the step did not start: " + self.read_errors())
        with open(ready) as f:
            self.pids = [(int(p), start_time(int(p))) for p in f.read().split()]

    def left(self):
        return [pid for pid, started in self.pids if started is not None and start_time(pid) == started]

    def kill_all(self):
        for pid in self.left():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


class InterruptTest(unittest.TestCase):
    def clone(self):
        """A copy of the clone's scripts whose setup does nothing and whose
        build is the step (given in VECTRIM_TEST_STEP)."""
        clone = temporary_folder(prefix="vectrim steps-test.")
        self.addCleanup(shutil.rmtree, clone, True)
        shutil.copytree(SCRIPTS, os.path.join(clone, "scripts"))
        with open(os.path.join(clone, "scripts", "setup.sh"), "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        with open(os.path.join(clone, "scripts", "build.sh"), "w") as f:
            f.write('#!/bin/sh\nexec sh -c "$VECTRIM_TEST_STEP" sh "$VECTRIM_TEST_PIDS" "$VECTRIM_TEST_KIND"\n')
        return clone

    def test_interrupted_scripts_end_their_steps(self):
        """steps.sh, test.sh and run.sh, each signal, each kind of step, at once."""
        work = temporary_folder(prefix="vectrim steps-test.")
        self.addCleanup(shutil.rmtree, work, True)
        runs = []
        for script in ("steps.sh", "test.sh", "run.sh"):
            for name, number, to_group in SIGNALS:
                for kind in STEP_KINDS:
                    # A clone each: one script at a time runs in a clone.
                    clone = self.clone()
                    pids = os.path.join(work, "%s-%d-%s" % (script, number, kind))
                    if script == "steps.sh":
                        args = ["bash", "-c", '. "$1"; step sh -c "$2" sh "$3" "$4"; echo "went on" >&2', "bash",
                                os.path.join(clone, "scripts", "steps.sh"), STEP, pids, kind]
                    else:
                        args = [os.path.join(clone, "scripts", script)]
                    env = dict(os.environ, VECTRIM_TEST_STEP=STEP, VECTRIM_TEST_PIDS=pids, VECTRIM_TEST_KIND=kind)
                    runs.append(("%s, %s, a step whose child %s" % (script, name, kind), number, to_group,
                                 Interrupted(self, args, clone, env, pids)))
        for _, number, to_group, run in runs:
            run.wait_ready(self)
            if to_group:
                os.killpg(run.proc.pid, number)
            else:
                run.proc.send_signal(number)
        for name, number, _, run in runs:
            with self.subTest(name):
                # A bound on a hang only: TERM-ignoring children get KILL after 30 s.
                run.proc.wait(timeout=120)
                self.assertEqual(run.left(), [], "processes of the step left when the script returned")
                self.assertEqual(run.proc.returncode, 128 + number, run.read_errors())
                if "ends-slowly" in name:
                    self.assertTrue(os.path.exists(run.pids_file + ".ended"), "a step ending by itself was killed")

    def test_a_step_interrupted_before_it_has_made_its_group_is_ended(self):
        # A setsid that takes half a second to make the step's group: an
        # interrupt in between finds no group to signal. The step must not
        # go on past the script.
        work = temporary_folder(prefix="vectrim steps-test.")
        self.addCleanup(shutil.rmtree, work, True)
        bin_dir = os.path.join(work, "bin")
        os.mkdir(bin_dir)
        forked, ran = os.path.join(work, "forked"), os.path.join(work, "ran")
        with open(os.path.join(bin_dir, "setsid"), "w") as f:
            f.write('#!/bin/sh\n: >"%s"\nsleep 0.5\nexec "%s" "$@"\n' % (forked, shutil.which("setsid")))
        os.chmod(os.path.join(bin_dir, "setsid"), 0o755)

        def left():
            try:
                with open(ran) as f:
                    pid = int(f.read())
            except (OSError, ValueError):
                return None
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return None
            return pid
        self.addCleanup(lambda: left() is None or os.kill(left(), signal.SIGKILL))
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        script = subprocess.Popen(["bash", "-c", '. "$1"; step sh -c \'echo $$ >"$1"; exec sleep 600\' sh "$2"',
                                   "bash", os.path.join(SCRIPTS, "steps.sh"), ran], env=env,
                                  start_new_session=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: script.poll() is not None or (script.kill(), script.wait()))
        self.assertTrue(wait_until(lambda: os.path.exists(forked), 60), "the step did not start")
        script.send_signal(signal.SIGTERM)
        self.assertEqual(script.wait(timeout=60), 128 + signal.SIGTERM)
        # Long enough for the stand-in to have made the group and started the
        # command, had it been left running.
        wait_until(lambda: left() is not None, 2)
        self.assertIsNone(left(), "the step went on after the script had ended")

    def test_a_step_gives_its_commands_status(self):
        done = subprocess.run(["bash", "-c", '. "$1"; step sh -c "exit 3"; echo "status=$?"; step true; '
                               'echo "status=$?"', "bash", os.path.join(SCRIPTS, "steps.sh")],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.stdout.split(), ["status=3", "status=0"], done.stderr)
        self.assertEqual(done.returncode, 0)

    def test_the_exit_command_runs_whole_and_keeps_the_scripts_status(self):
        # A command of the cleanup that fails under set -e neither cuts the
        # rest short nor changes the status the script ended with.
        done = subprocess.run(["bash", "-c", 'set -euo pipefail; . "$1"; on_exit "false; echo after"; exit 3',
                               "bash", os.path.join(SCRIPTS, "on-exit.sh")],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.stdout.split(), ["after"], done.stderr)
        self.assertEqual(done.returncode, 3)


if __name__ == "__main__":
    on_interrupt(_end_scripts)
    install()
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(InterruptTest))
    sys.exit(0 if result.wasSuccessful() else 1)
