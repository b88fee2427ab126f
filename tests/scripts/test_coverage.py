"""Tests of scripts/coverage.sh: the reports it leaves are the run's own, a
run in which no test ran says so, fails and leaves no report (none of an
earlier run either), a report that a tool failed to write whole, or was
writing when the run was interrupted, is not left, and a failing test fails
the run after the reports are written.

  test_coverage.py [unittest args]

A real coverage build takes minutes, so the script runs in a copy of the
clone's scripts with stand-ins for the tools it runs (cmake, ctest, clang's
llvm-profdata and llvm-cov, gcov, gcovr, the Wine session check): each
stand-in report names the run that wrote it, and the stand-in CTest writes
counts only where the script asks for them (LLVM_PROFILE_FILE, GCOV_PREFIX).
The list of functions no run reached is made by the real
scripts/coverage_unreached.py. Runs on the build host."""

import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import unittest

from script_cleanup import install, temporary_folder
from script_waits import wait_until

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")

# What the run leaves in build/coverage, by part.
REPORTS = {"native": ["html/index.html", "summary.txt"],
           "windows": ["windows/index.html", "windows-summary.txt", "windows-unreached.txt"]}

CMAKE = r"""#!/bin/bash
# Configures (-S SRC -B DIR) or builds (--build DIR): makes the folder only.
while [ $# -gt 0 ]; do
  case "$1" in
    -B) mkdir -p "$2/fuzz"; : >"$2/fuzz/targets.txt"; shift ;;
  esac
  shift
done
exit 0
"""

# Like CTest: "No tests were found!!!" for -R no_such_test, an unknown option
# refused; otherwise the summary line, and counts where the script asks for
# them (none with VECTRIM_TEST_NO_COUNTS=1, a failed test with
# VECTRIM_TEST_FAIL=1).
CTEST = r"""#!/bin/bash
dir=
while [ $# -gt 0 ]; do
  case "$1" in
    --test-dir) dir="$2"; shift ;;
    -R) [ "$2" = no_such_test ] && { echo "Test project $dir"; echo "No tests were found!!!"; exit 8; }; shift ;;
    --no-such-option) echo "CMake Error: Unknown argument: $1"; exit 1 ;;
  esac
  shift
done
if [ "${VECTRIM_TEST_NO_COUNTS:-}" != 1 ]; then
  [ -n "${LLVM_PROFILE_FILE:-}" ] && : >"$(dirname "$LLVM_PROFILE_FILE")/1-test.profraw"
  [ "${GCOV_PREFIX:-}" = Z: ] && [ "${VECTRIM_E2E_CLOSE_AT_END:-}" = 1 ] && : >"$dir/object.gcda"
fi
if [ "${VECTRIM_TEST_FAIL:-}" = 1 ]; then
  echo "50% tests passed, 1 tests failed out of 2"
  exit 8
fi
echo "100% tests passed, 0 tests failed out of 2"
"""

LLVM_PROFDATA = r"""#!/bin/bash
while [ $# -gt 0 ]; do [ "$1" = -o ] && echo "$VECTRIM_TEST_RUN" >"$2"; shift; done
"""

# VECTRIM_TEST_BREAK=show or report: that command writes part of its report
# and fails; =hang: report writes part and waits to be ended.
LLVM_COV = r"""#!/bin/bash
for a in "$@"; do
  case "$a" in
    -output-dir=*) mkdir -p "${a#-output-dir=}"; echo "$VECTRIM_TEST_RUN" >"${a#-output-dir=}/index.html" ;;
  esac
done
if [ "$1" = "${VECTRIM_TEST_BREAK:-}" ]; then
  echo "part of a report"
  exit 1
fi
if [ "$1" = report ]; then
  echo "TOTAL $VECTRIM_TEST_RUN"
  if [ "${VECTRIM_TEST_BREAK:-}" = hang ]; then
    sleep 60
  fi
fi
exit 0
"""

# Three objects hold one function that the second of them ran, and another
# that none ran. VECTRIM_TEST_BREAK=gcovr: it fails after its first report;
# =json: the counts are not JSON.
GCOVR = r"""#!/bin/bash
while [ $# -gt 0 ]; do
  case "$1" in
    --html-details|--txt) echo "$VECTRIM_TEST_RUN" >"$2"; [ "${VECTRIM_TEST_BREAK:-}" != gcovr ] || exit 1; shift ;;
    --json) [ "${VECTRIM_TEST_BREAK:-}" != json ] || { echo "{" >"$2"; exit 0; }; cat >"$2" <<EOF
{"files": [
  {"file": "app/App.cpp", "functions": [{"name": "Reached()", "lineno": 3, "execution_count": 0},
                                        {"name": "Unreached()", "lineno": 9, "execution_count": 0}]},
  {"file": "app/App.cpp", "functions": [{"name": "Reached()", "lineno": 3, "execution_count": 2},
                                        {"name": "Unreached()", "lineno": 9, "execution_count": 0}]},
  {"file": "app/App.cpp", "functions": [{"name": "Reached()", "lineno": 3, "execution_count": 0}]}]}
EOF
      shift ;;
  esac
  shift
done
"""


class CoverageScriptTest(unittest.TestCase):
    def setUp(self):
        self.work = temporary_folder(prefix="vectrim-coverage-test.")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.root = os.path.join(self.work, "clone")
        scripts = os.path.join(self.root, "scripts")
        os.makedirs(scripts)
        for name in ("coverage.sh", "coverage_unreached.py", "on-exit.sh"):
            shutil.copy(os.path.join(SCRIPTS, name), scripts)
        tools = os.path.join(self.work, "bin")
        os.mkdir(tools)
        stand_ins = {os.path.join(scripts, "wine-session.sh"): "#!/bin/sh\nexit 0\n",
                     os.path.join(tools, "cmake"): CMAKE,
                     os.path.join(tools, "ctest"): CTEST,
                     os.path.join(tools, "clang++"): "#!/bin/sh\nexit 0\n",
                     os.path.join(tools, "llvm-profdata"): LLVM_PROFDATA,
                     os.path.join(tools, "llvm-cov"): LLVM_COV,
                     os.path.join(tools, "i686-w64-mingw32-gcov"): "#!/bin/sh\nexit 0\n",
                     os.path.join(tools, "gcovr"): GCOVR}
        for path, text in stand_ins.items():
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        self.env = dict(os.environ, PATH=tools + ":" + os.path.dirname(sys.executable) + ":" + os.environ["PATH"],
                        TMPDIR=self.work, HOME=self.work)
        for name in ("VECTRIM_JOBS", "LLVM_PROFILE_FILE", "GCOV_PREFIX", "VECTRIM_E2E_CLOSE_AT_END"):
            self.env.pop(name, None)

    def run_script(self, run, *args, **env):
        done = subprocess.run([os.path.join(self.root, "scripts", "coverage.sh")] + list(args),
                              env=dict(self.env, VECTRIM_TEST_RUN=run, **env), capture_output=True, text=True,
                              timeout=120)
        return done.returncode, done.stdout, done.stderr

    def reports(self):
        """Each report file there is, with the run that wrote it."""
        found = {}
        for part in REPORTS.values():
            for name in part:
                path = os.path.join(self.root, "build", "coverage", name)
                if os.path.exists(path):
                    with open(path) as f:
                        found[name] = f.read()
        return found

    def test_a_run_writes_its_own_reports(self):
        status, out, err = self.run_script("first")
        self.assertEqual(status, 0, out + err)
        found = self.reports()
        self.assertEqual(sorted(found), sorted(REPORTS["native"] + REPORTS["windows"]))
        for name in ("html/index.html", "summary.txt", "windows/index.html", "windows-summary.txt"):
            self.assertIn("first", found[name], name)
        # A function that one object ran is reached; one that none ran is listed.
        self.assertEqual(found["windows-unreached.txt"], "app/App.cpp:9 Unreached()\n")
        self.assertIn("app/App.cpp:9 Unreached()", out)

    def test_a_run_without_tests_or_counts_fails_and_leaves_no_report(self):
        # (options, environment, the parts that say so, the message): each
        # after a whole run, whose reports must all be gone.
        cases = [(("-R", "no_such_test"), {}, ["native", "windows"], "no test matched the options (-R no_such_test)"),
                 (("--native", "-R", "no_such_test"), {}, ["native"], "no test matched"),
                 (("--windows", "-R", "no_such_test"), {}, ["windows"], "no test matched"),
                 (("--no-such-option",), {}, ["native", "windows"], "CTest ran no test"),
                 (("--windows",), {"VECTRIM_TEST_NO_COUNTS": "1"}, ["windows"], "the tests wrote no counts"),
                 (("--native",), {"VECTRIM_TEST_NO_COUNTS": "1"}, ["native"], "the tests wrote no profile")]
        for args, env, parts, message in cases:
            with self.subTest(args=args, env=env):
                status, out, err = self.run_script("first")
                self.assertEqual(status, 0, out + err)
                status, out, err = self.run_script("second", *args, **env)
                self.assertEqual(status, 1, out + err)
                for part in ("native", "windows"):
                    said = [line for line in err.splitlines() if line.startswith("coverage: %s: " % part)]
                    if part in parts:
                        self.assertTrue(said and message in said[0], err)
                        self.assertIn("no %s report" % part, said[0])
                    else:
                        self.assertEqual(said, [], err)
                self.assertEqual(self.reports(), {}, "a report left from the first run")

    def left_beside(self):
        """What the run left in build/coverage besides the reports."""
        folder = os.path.join(self.root, "build", "coverage")
        return sorted(name for name in os.listdir(folder) if name.startswith("."))

    def test_a_report_not_written_whole_is_not_left(self):
        # The tool that fails while it writes a report: llvm-cov show (the
        # HTML), llvm-cov report (summary.txt), gcovr, coverage_unreached.py.
        for broken, part in (("show", "--native"), ("report", "--native"), ("gcovr", "--windows"),
                             ("json", "--windows")):
            with self.subTest(broken=broken):
                status, out, err = self.run_script("first")
                self.assertEqual(status, 0, out + err)
                status, out, err = self.run_script("second", part, VECTRIM_TEST_BREAK=broken)
                self.assertNotEqual(status, 0, out + err)
                self.assertEqual(self.reports(), {}, "a report written in part, or left from the first run")
                self.assertEqual(self.left_beside(), [])

    def test_an_interrupted_run_leaves_no_report_written_in_part(self):
        env = dict(self.env, VECTRIM_TEST_RUN="interrupted", VECTRIM_TEST_BREAK="hang")
        proc = subprocess.Popen([os.path.join(self.root, "scripts", "coverage.sh"), "--native"], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                start_new_session=True)
        self.addCleanup(lambda: proc.poll() is not None or (os.killpg(proc.pid, signal.SIGKILL), proc.wait()))
        folder = os.path.join(self.root, "build", "coverage")
        written = lambda: any(os.path.getsize(path) for path in glob.glob(os.path.join(folder, ".*", "summary.txt")))
        self.assertTrue(wait_until(lambda: written() or proc.poll() is not None, 60) and proc.poll() is None,
                        "the script did not write its summary")
        # Ctrl-C reaches the whole group.
        os.killpg(proc.pid, signal.SIGINT)
        _, errors = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 128 + signal.SIGINT, errors)
        self.assertEqual(self.reports(), {})
        self.assertEqual(self.left_beside(), [])

    def test_a_failing_test_fails_the_run_after_the_reports(self):
        status, out, err = self.run_script("failing", VECTRIM_TEST_FAIL="1")
        self.assertEqual(status, 1, out + err)
        self.assertIn("coverage: native: tests failed", err)
        self.assertIn("coverage: windows: tests failed", err)
        found = self.reports()
        self.assertEqual(sorted(found), sorted(REPORTS["native"] + REPORTS["windows"]))
        self.assertIn("failing", found["windows-summary.txt"])


if __name__ == "__main__":
    install()
    unittest.main(verbosity=2)
