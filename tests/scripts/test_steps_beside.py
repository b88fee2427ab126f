"""Tests of scripts/steps.sh, which test.sh and run.sh run their steps with:
steps side by side (step_bg, steps_wait) name the one that failed and show
every one's output, and an interrupt ends every step that runs, each with
its whole process group, and the script with 128 + the signal's number; and
scripts/test.sh's steps: the jobs of each CTest run, and the native steps
beside the Windows tests or before them.

  test_steps_beside.py [unittest args]

Each test of steps.sh writes a small script that sources it, in a folder of
its own that is also its TMPDIR and HOME; those of test.sh run it in a copy of
the clone with stand-ins for its steps. Runs on the build host."""

import os
import shutil
import signal
import subprocess
import sys
import unittest

from script_cleanup import install, on_interrupt, temporary_folder
from script_waits import wait_until

STEPS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "steps.sh")


def gone(pid):
    """Whether the process has ended (an unreaped one counts as ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def wait_for(condition, limit=20):
    """Waits until condition() holds; the limit only bounds a hang."""
    if not wait_until(condition, limit):
        raise AssertionError("still waiting after %d s" % limit)


# The scripts the tests run: when the run is interrupted each one still
# running gets TERM, which ends its steps.
_scripts = []


def _end_scripts():
    for script in _scripts:
        if script.poll() is None:
            script.terminate()


class StepsTest(unittest.TestCase):
    def setUp(self):
        self.dir = temporary_folder(prefix="vectrim-steps-test.")
        self.env = dict(os.environ, TMPDIR=self.dir, HOME=self.dir)
        self.started = []

    def tearDown(self):
        for pid in self.started:
            if not gone(pid):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(self.dir, True)

    def script(self, body):
        path = os.path.join(self.dir, "script.sh")
        with open(path, "w") as f:
            f.write("set -euo pipefail\n. %s\nsteps_log_dir=%s/logs\n%s\n" % (STEPS, self.dir, body))
        return path

    def test_steps_side_by_side_show_their_output_and_name_those_that_failed(self):
        # The exit status of each of three steps: what steps_wait returns and
        # which steps it names as failed. The first step ends last.
        cases = [((0, 0, 0), 0, []),
                 ((0, 3, 0), 1, ["two (exit 3"]),
                 ((0, 0, 1), 1, ["three (exit 1"]),
                 ((5, 0, 2), 1, ["one (exit 5", "three (exit 2"])]
        for statuses, returned, failed in cases:
            with self.subTest(statuses):
                body = "\n".join(
                    "step_bg %s bash -c 'sleep %s; echo %s-out; exit %d'" % (name, delay, name, status)
                    for name, delay, status in zip(("one", "two", "three"), ("0.5", "0", "0"), statuses))
                body += "\nstatus=0\nsteps_wait || status=$?\necho returned=$status\nexit 7\n"
                done = subprocess.run(["bash", self.script(body)], env=self.env, text=True,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(done.returncode, 7, done.stderr)
                self.assertEqual(done.stdout.splitlines(),
                                 ["== one", "one-out", "== two", "two-out", "== three", "three-out",
                                  "returned=%d" % returned])
                named = [line[len("failed: "):] for line in done.stderr.splitlines()
                         if line.startswith("failed: ")]
                self.assertEqual(len(named), len(failed), done.stderr)
                for line, start in zip(named, failed):
                    self.assertTrue(line.startswith(start), line)
                    self.assertIn(os.path.join(self.dir, "logs", start.split()[0] + ".log"), line)

    def test_an_interrupt_ends_every_step_with_its_process_group(self):
        # Two steps beside the script and one in the foreground, each with a
        # child in its process group that ignores nothing and would outlive
        # its parent: all of them end, whatever the signal.
        for number, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)):
            with self.subTest(signal.Signals(number).name):
                pids = [os.path.join(self.dir, "pid%d" % i) for i in range(3)]
                for p in pids:
                    if os.path.exists(p):
                        os.remove(p)
                child = "bash -c 'sleep 300 & echo $! > %s; wait'"
                # A step beside them that has ended already, and that the
                # script has reaped, when the signal comes.
                ended = os.path.join(self.dir, "ended")
                body = ("step_bg done touch %s\nstep bash -c 'until [ -e %s ]; do sleep 0.05; done'\n"
                        "step_bg one %s\nstep_bg two %s\nstep %s\nsteps_wait\n") % (
                    ended, ended, child % pids[0], child % pids[1], child % pids[2])
                script = subprocess.Popen(["bash", self.script(body)], env=self.env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                          start_new_session=True)
                _scripts.append(script)
                wait_for(lambda: all(os.path.exists(p) and os.path.getsize(p) for p in pids))
                children = []
                for p in pids:
                    with open(p) as f:
                        children.append(int(f.read()))
                self.started += children
                os.kill(script.pid, number)
                _, err = script.communicate(timeout=60)
                self.assertEqual(script.returncode, status)
                self.assertIn("stopping", err.decode())
                wait_for(lambda: all(gone(pid) for pid in children))


# Stand-ins for test.sh's steps: each CTest run notes its folder and jobs,
# "started" and "ended". The native tests wait until the Windows tests have
# started, for VECTRIM_TEST_WAIT twentieths of a second at most: where the
# two run one after another that bound passes first, where they run side by
# side the Windows tests start meanwhile.
CTEST = r'''#!/bin/sh
kind=native
case "$2" in */win) kind=windows ;; esac
echo "$kind $*" >>"$VECTRIM_TEST_LOG.runs"
echo "$kind started" >>"$VECTRIM_TEST_LOG"
if [ "$kind" = native ]; then
  n=0
  until grep -q "windows started" "$VECTRIM_TEST_LOG" || [ $n -ge "$VECTRIM_TEST_WAIT" ]; do
    sleep 0.05
    n=$((n + 1))
  done
fi
echo "$kind ended" >>"$VECTRIM_TEST_LOG"
'''


class TestScriptTest(unittest.TestCase):
    """scripts/test.sh in a copy of the clone whose setup, build, sanitizer
    step, Wine check and CTest are stand-ins, with a processor count of the
    test's own."""

    def run_test_script(self, processors, jobs=None, wait=0):
        work = temporary_folder(prefix="vectrim-steps-test.")
        self.addCleanup(shutil.rmtree, work, True)
        scripts = os.path.join(work, "clone", "scripts")
        shutil.copytree(os.path.dirname(STEPS), scripts)
        tools = os.path.join(work, "bin")
        os.mkdir(tools)
        stand_ins = {os.path.join(scripts, "setup.sh"): "#!/bin/sh\nexit 0\n",
                     os.path.join(scripts, "build.sh"): "#!/bin/sh\nexit 0\n",
                     os.path.join(scripts, "sanitize.sh"): '#!/bin/sh\necho "sanitize ran" >>"$VECTRIM_TEST_LOG"\n',
                     os.path.join(scripts, "wine-session.sh"): "#!/bin/sh\nexit 0\n",
                     os.path.join(tools, "nproc"): "#!/bin/sh\necho %d\n" % processors,
                     os.path.join(tools, "ctest"): CTEST}
        for path, text in stand_ins.items():
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        log = os.path.join(work, "log")
        env = dict(os.environ, PATH=tools + ":" + os.environ["PATH"], TMPDIR=work, HOME=work,
                   VECTRIM_TEST_LOG=log, VECTRIM_TEST_WAIT=str(wait))
        env.pop("VECTRIM_JOBS", None)
        if jobs is not None:
            env["VECTRIM_JOBS"] = str(jobs)
        done = subprocess.run([os.path.join(scripts, "test.sh")], env=env, capture_output=True, text=True,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(log + ".runs") as f:
            runs = dict(line.split(" ", 1) for line in f.read().splitlines())
        with open(log) as f:
            order = f.read().splitlines()
        return runs, order

    def test_jobs_of_each_ctest_run(self):
        # (processors, VECTRIM_JOBS, native jobs, Windows jobs): the Windows
        # tests one job more than processors, unless VECTRIM_JOBS says.
        for processors, jobs, native, windows in ((1, None, 1, 2), (2, None, 2, 3), (15, None, 15, 16),
                                                  (2, 5, 5, 5), (15, 1, 1, 1)):
            with self.subTest(processors=processors, jobs=jobs):
                runs, _ = self.run_test_script(processors, jobs)
                self.assertTrue(runs["native"].rstrip().endswith("-j %d" % native), runs["native"])
                self.assertTrue(runs["windows"].rstrip().endswith("-j %d" % windows), runs["windows"])

    def test_native_steps_before_the_windows_tests_on_fewer_than_eight_processors(self):
        # (processors, side by side, the native tests' wait)
        for processors, beside, wait in ((7, False, 40), (8, True, 400)):
            with self.subTest(processors=processors):
                _, order = self.run_test_script(processors, wait=wait)
                self.assertIn("sanitize ran", order)
                if beside:
                    self.assertLess(order.index("windows started"), order.index("native ended"), order)
                else:
                    self.assertLess(order.index("native ended"), order.index("windows started"), order)
                    self.assertLess(order.index("sanitize ran"), order.index("windows started"), order)


if __name__ == "__main__":
    on_interrupt(_end_scripts)
    install()
    unittest.main(verbosity=2)
