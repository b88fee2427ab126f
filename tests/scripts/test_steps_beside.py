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
import shlex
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


def wait_for_pids(test, files):
    """The pids the steps write into FILES, once each file holds one; the
    test ends those processes if they are still running at its end."""
    wait_for(lambda: all(os.path.exists(f) and os.path.getsize(f) for f in files))
    pids = []
    for f in files:
        with open(f) as pid:
            pids.append(int(pid.read()))
    test.started += pids
    return pids


# The scripts the tests run: when the run is interrupted each one still
# running gets TERM, which ends its steps.
_scripts = []


def _end_scripts():
    for script in _scripts:
        if script.poll() is None:
            script.terminate()


def end_started(started):
    """At a test's end: the scripts still running (a case that failed before
    it interrupted its script) get TERM and are waited for, as their steps
    end with them; then what is left of the steps' processes STARTED is
    killed."""
    _end_scripts()
    for script in _scripts:
        try:
            script.wait(60)
        except subprocess.TimeoutExpired:
            script.kill()
            script.wait()
    for pid in started:
        if not gone(pid):
            os.kill(pid, signal.SIGKILL)


class StepsTest(unittest.TestCase):
    def setUp(self):
        # A path with a space in it, as a clone's may have: the scripts are
        # copied there.
        self.dir = temporary_folder(prefix="vectrim steps-test.")
        shutil.copytree(os.path.dirname(STEPS), os.path.join(self.dir, "scripts"))
        self.env = dict(os.environ, TMPDIR=self.dir, HOME=self.dir)
        self.started = []

    def tearDown(self):
        end_started(self.started)
        shutil.rmtree(self.dir, True)

    def script(self, body):
        path = os.path.join(self.dir, "script.sh")
        with open(path, "w") as f:
            f.write("set -euo pipefail\n. %s\nsteps_log_dir=%s\n%s\n" % (
                shlex.quote(os.path.join(self.dir, "scripts", "steps.sh")),
                shlex.quote(os.path.join(self.dir, "logs")), body))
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
                child = "bash -c 'sleep 300 & echo $! >\"$1\"; wait' bash %s"
                # A step beside them that has ended already, and that the
                # script has reaped, when the signal comes.
                ended = os.path.join(self.dir, "ended")
                body = ("step_bg done touch %s\nstep bash -c 'until [ -e \"$1\" ]; do sleep 0.05; done' bash %s\n"
                        "step_bg one %s\nstep_bg two %s\nstep %s\nsteps_wait\n") % (
                    shlex.quote(ended), shlex.quote(ended), *(child % shlex.quote(p) for p in pids))
                script = subprocess.Popen(["bash", self.script(body)], env=self.env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                          start_new_session=True)
                _scripts.append(script)
                children = wait_for_pids(self, pids)
                os.kill(script.pid, number)
                _, err = script.communicate(timeout=60)
                self.assertEqual(script.returncode, status)
                self.assertIn("stopping", err.decode())
                wait_for(lambda: all(gone(pid) for pid in children))


# A stand-in for one of test.sh's steps, NAME: it notes that it ran (and for
# CTest its folder and jobs), holds where VECTRIM_TEST_HOLD names it (notes
# its pid and waits to be ended), and fails with status 3 where
# VECTRIM_TEST_FAIL names it. CTest's stand-in is "native" or "windows" by
# its folder, and finds no test where VECTRIM_TEST_NONE names it: as CTest
# does, it then fails only when told to with --no-tests=error. The native
# tests wait until the Windows tests have started, for VECTRIM_TEST_WAIT
# twentieths of a second at most: where the two run one after another that
# bound passes first, where they run side by side the Windows tests start
# meanwhile.
STAND_IN = r"""#!/bin/sh
name=%s
case "$name" in ctest) name=native; case "$2" in */win) name=windows ;; esac
                       echo "$name $*" >>"$VECTRIM_TEST_LOG.runs" ;; esac
echo "$name started" >>"$VECTRIM_TEST_LOG"
case " $VECTRIM_TEST_HOLD " in *" $name "*) echo $$ >"$VECTRIM_TEST_LOG.$name.pid"; exec sleep 600 ;; esac
if [ "$name" = native ]; then
  n=0
  until grep -q "windows started" "$VECTRIM_TEST_LOG" || [ $n -ge "$VECTRIM_TEST_WAIT" ]; do
    sleep 0.05
    n=$((n + 1))
  done
fi
echo "$name ended" >>"$VECTRIM_TEST_LOG"
case " $VECTRIM_TEST_FAIL " in *" $name "*) exit 3 ;; esac
case " $VECTRIM_TEST_NONE " in *" $name "*)
  echo "No tests were found!!!"
  for a in "$@"; do [ "$a" != --no-tests=error ] || exit 8; done ;; esac
exit 0
"""

STEP_NAMES = ("setup", "build", "native", "sanitize", "session", "windows")


class TestScriptTest(unittest.TestCase):
    """scripts/test.sh in a copy of the clone whose setup, build, sanitizer
    step, Wine check and CTest are stand-ins, with a processor count of the
    test's own. The copy's path has a space in it."""

    def setUp(self):
        self.started = []

    def tearDown(self):
        end_started(self.started)

    def clone(self, processors):
        work = temporary_folder(prefix="vectrim steps-test.")
        self.addCleanup(shutil.rmtree, work, True)
        scripts = os.path.join(work, "clone", "scripts")
        shutil.copytree(os.path.dirname(STEPS), scripts)
        tools = os.path.join(work, "bin")
        os.mkdir(tools)
        stand_ins = {os.path.join(scripts, "setup.sh"): STAND_IN % "setup",
                     os.path.join(scripts, "build.sh"): STAND_IN % "build",
                     os.path.join(scripts, "sanitize.sh"): STAND_IN % "sanitize",
                     os.path.join(scripts, "wine-session.sh"): STAND_IN % "session",
                     os.path.join(tools, "nproc"): "#!/bin/sh\necho %d\n" % processors,
                     os.path.join(tools, "ctest"): STAND_IN % "ctest"}
        for path, text in stand_ins.items():
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        self.log = os.path.join(work, "log")
        env = dict(os.environ, PATH=tools + ":" + os.environ["PATH"], TMPDIR=work, HOME=work,
                   VECTRIM_TEST_LOG=self.log, VECTRIM_TEST_WAIT="0")
        env.pop("VECTRIM_JOBS", None)
        return os.path.join(scripts, "test.sh"), env

    def order(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def run_test_script(self, processors, jobs=None, wait=0, status=0, **env):
        script, environment = self.clone(processors)
        environment.update(env, VECTRIM_TEST_WAIT=str(wait))
        if jobs is not None:
            environment["VECTRIM_JOBS"] = str(jobs)
        done = subprocess.run([script], env=environment, capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, status, done.stdout + done.stderr)
        return done

    def test_jobs_of_each_ctest_run(self):
        # (processors, VECTRIM_JOBS, native jobs, Windows jobs): the Windows
        # tests one job more than processors, unless VECTRIM_JOBS says.
        for processors, jobs, native, windows in ((1, None, 1, 2), (2, None, 2, 3), (15, None, 15, 16),
                                                  (2, 5, 5, 5), (15, 1, 1, 1)):
            with self.subTest(processors=processors, jobs=jobs):
                self.run_test_script(processors, jobs)
                with open(self.log + ".runs") as f:
                    runs = dict(line.split(" ", 1) for line in f.read().splitlines())
                self.assertTrue(runs["native"].rstrip().endswith("-j %d" % native), runs["native"])
                self.assertTrue(runs["windows"].rstrip().endswith("-j %d" % windows), runs["windows"])

    def test_native_steps_before_the_windows_tests_on_fewer_than_eight_processors(self):
        # (processors, side by side, the native tests' wait)
        for processors, beside, wait in ((7, False, 40), (8, True, 400)):
            with self.subTest(processors=processors):
                self.run_test_script(processors, wait=wait)
                order = self.order()
                self.assertIn("sanitize ended", order)
                if beside:
                    self.assertLess(order.index("windows started"), order.index("native ended"), order)
                else:
                    self.assertLess(order.index("native ended"), order.index("windows started"), order)
                    self.assertLess(order.index("sanitize ended"), order.index("windows started"), order)

    def test_the_status_fails_for_every_step_that_fails(self):
        # What fails (the stand-ins named in VECTRIM_TEST_FAIL, or a CTest
        # run that finds no test), test.sh's status, the steps it names as
        # failed, and the steps that still ran. Setup and the build stop
        # the run; a session that cannot start leaves the Windows tests
        # out; the others fail the run once every step has ended. Each on
        # both paths: beside the Windows tests and before them.
        every = set(STEP_NAMES)
        cases = [({}, 0, [], every),
                 ({"VECTRIM_TEST_FAIL": "setup"}, 3, [], {"setup"}),
                 ({"VECTRIM_TEST_FAIL": "build"}, 3, ["build (exit 3)"], {"setup", "build"}),
                 ({"VECTRIM_TEST_FAIL": "native"}, 1, ["native-tests (exit 3"], every),
                 ({"VECTRIM_TEST_FAIL": "sanitize"}, 1, ["sanitize (exit 3"], every),
                 ({"VECTRIM_TEST_FAIL": "windows"}, 1, ["windows-tests"], every),
                 ({"VECTRIM_TEST_FAIL": "native sanitize windows"}, 1,
                  ["native-tests (exit 3", "sanitize (exit 3", "windows-tests"], every),
                 ({"VECTRIM_TEST_FAIL": "session"}, 1, [], every - {"windows"}),
                 ({"VECTRIM_TEST_NONE": "native"}, 1, ["native-tests (exit 8"], every),
                 ({"VECTRIM_TEST_NONE": "windows"}, 1, ["windows-tests"], every)]
        for processors in (7, 8):
            for env, status, failed, ran in cases:
                with self.subTest(processors=processors, **env):
                    done = self.run_test_script(processors, status=status, **env)
                    named = sorted(line[len("failed: "):] for line in done.stderr.splitlines()
                                   if line.startswith("failed: "))
                    self.assertEqual(len(named), len(failed), done.stderr)
                    for line, start in zip(named, sorted(failed)):
                        self.assertTrue(line.startswith(start), done.stderr)
                    self.assertEqual({line.split()[0] for line in self.order()}, ran)
                    no_session = "no Wine session can start" in done.stderr
                    self.assertEqual(no_session, "session" in env.get("VECTRIM_TEST_FAIL", ""), done.stderr)

    def test_an_interrupt_ends_the_steps_and_the_run_with_the_signals_status(self):
        # (processors, the steps running when the signal comes): all three
        # side by side, or one of them on the path one after another.
        paths = [(8, ("native", "sanitize", "windows")), (7, ("native",)), (7, ("windows",))]
        for processors, holding in paths:
            for name, number, to_group in (("INT", signal.SIGINT, True), ("TERM", signal.SIGTERM, False),
                                           ("HUP", signal.SIGHUP, False)):
                with self.subTest(processors=processors, holding=holding, signal=name):
                    script, env = self.clone(processors)
                    env["VECTRIM_TEST_HOLD"] = " ".join(holding)
                    run = subprocess.Popen([script], env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                           start_new_session=True)
                    _scripts.append(run)
                    files = [self.log + ".%s.pid" % step for step in holding]
                    pids = wait_for_pids(self, files)
                    if to_group:
                        os.killpg(run.pid, number)
                    else:
                        run.send_signal(number)
                    _, err = run.communicate(timeout=60)
                    self.assertEqual(run.returncode, 128 + number, err)
                    wait_for(lambda: all(gone(pid) for pid in pids))
                    self.assertNotIn("windows ended", self.order())


if __name__ == "__main__":
    on_interrupt(_end_scripts)
    install()
    unittest.main(verbosity=2)
