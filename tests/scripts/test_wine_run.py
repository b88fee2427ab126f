"""Tests of scripts/wine-run.sh, which CTest runs the Windows test binaries
with (and wine-run-at-scale.sh, which runs a program the same way at a
display scale): the program's output passes through, the status is the
program's, and a test binary whose cases all passed but whose process then
faulted as it exited is told as such.

  test_wine_run.py EXIT_FAULT_PROGRAM.exe [unittest args]

EXIT_FAULT_PROGRAM.exe (ExitFaultProgram.cpp) has one case, which fails
where VECTRIM_TEST_CASE_FAILS is set; where VECTRIM_TEST_EXIT_FAULT is set it
faults as it exits. Runs on the build host, each case in a Wine session."""

import os
import subprocess
import shutil
import sys
import unittest

from script_cleanup import install, temporary_folder

SCRIPTS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "scripts")
WINE_RUN = [os.path.join(SCRIPTS, "wine-run.sh")]
# The display scale's tests run the same way.
AT_SCALE = [os.path.join(SCRIPTS, "wine-run-at-scale.sh"), "120"]
PROGRAM = None


class WineRunTest(unittest.TestCase):
    def test_status_and_a_fault_after_the_cases(self):
        # (how it runs, what the program is asked, its status, whether
        # wine-run.sh says that every case passed before the process ended
        # so). A fault, in a case or as the process exits, gives 5, or now and
        # then 0 from Wine (seen on a busy machine), which wine-run.sh turns
        # into 1.
        fault = (5, 1)
        cases = [(WINE_RUN, (), (0,), False),
                 (WINE_RUN, ("VECTRIM_TEST_EXIT_FAULT",), fault, True),
                 (WINE_RUN, ("VECTRIM_TEST_CASE_FAILS",), (1,), False),
                 (WINE_RUN, ("VECTRIM_TEST_CASE_FAULTS",), fault, False),
                 # Where Wine misses the fault on exit, the failed case's 1.
                 (WINE_RUN, ("VECTRIM_TEST_CASE_FAILS", "VECTRIM_TEST_EXIT_FAULT"), (5, 1), False),
                 (AT_SCALE, ("VECTRIM_TEST_EXIT_FAULT",), fault, True)]
        for runner, asked, statuses, tells in cases:
            with self.subTest(runner=os.path.basename(runner[0]), asked=asked):
                env = {k: v for k, v in os.environ.items() if not k.startswith("VECTRIM_TEST_")}
                env.update((name, "1") for name in asked)
                done = subprocess.run(runner + [PROGRAM], env=env, capture_output=True, text=True, timeout=120)
                self.assertIn(done.returncode, statuses, done.stdout + done.stderr)
                out = done.stdout.splitlines()
                self.assertIn("[ RUN      ] ExitFaultProgram.PassesUnlessAsked", out)
                if "VECTRIM_TEST_CASE_FAILS" in asked:
                    self.assertIn("[  FAILED  ] 1 test, listed below:", out)
                elif "VECTRIM_TEST_CASE_FAULTS" not in asked:
                    self.assertIn("[  PASSED  ] 1 test.", out)
                lines = done.stderr.splitlines()
                self.assertEqual(any(line.startswith("wine-run: every case passed") for line in lines), tells,
                                 done.stderr)
                if tells:
                    # Last, after what Wine says of the fault where it says
                    # something (Wine 8 prints "wine: Unhandled page fault ...";
                    # Wine 10 nothing).
                    self.assertTrue(lines[-1].startswith(
                        "wine-run: every case passed ([  PASSED  ] 1 test.), then %s ended with status %d" % (
                            PROGRAM, 5 if done.returncode == 5 else 0)), lines[-1])

    def test_a_fault_wine_reported_fails_the_run_whatever_the_status(self):
        # Wine's status 0 for a process that faulted as it exited cannot be
        # had at will: a stand-in for wine in the part of wine-run.sh that
        # runs in the session. (what it prints on its standard output, on its
        # standard error, its status; wine-run.sh's status, its last line)
        passed = "[==========] 1 test from 1 test suite ran. (0 ms total)\n[  PASSED  ] 1 test.\n"
        unhandled = "wine: Unhandled page fault on write access to 00000000 at address 004015B0\n"
        cases = [(passed, "", 0, 0, None),
                 (passed, unhandled, 0, 1, "wine-run: every case passed ([  PASSED  ] 1 test.), then prog.exe "
                                           "ended with status 0 though Wine reported an unhandled exception "
                                           "(above); the run fails with status 1"),
                 ("", unhandled, 0, 1, "wine-run: prog.exe ended with status 0 though Wine reported an unhandled "
                                       "exception (above); the run fails with status 1"),
                 (passed, unhandled, 5, 5, "wine-run: every case passed ([  PASSED  ] 1 test.), then prog.exe "
                                           "ended with status 5 as its process exited"),
                 ("no newline at the end", "", 3, 3, None)]
        work = temporary_folder(prefix="vectrim wine-run-test.")
        self.addCleanup(shutil.rmtree, work, True)
        wine = os.path.join(work, "wine")
        with open(wine, "w") as f:
            f.write('#!/bin/sh\nprintf "$VECTRIM_TEST_OUT"\nprintf "$VECTRIM_TEST_ERR" >&2\nexit "$VECTRIM_TEST_STATUS"\n')
        os.chmod(wine, 0o755)
        for out, err, status, run_status, told in cases:
            with self.subTest(out=out, err=err, status=status):
                env = dict(os.environ, PATH=work + ":" + os.environ["PATH"], VECTRIM_TEST_OUT=out,
                           VECTRIM_TEST_ERR=err, VECTRIM_TEST_STATUS=str(status))
                done = subprocess.run(WINE_RUN + ["--in-session", "prog.exe"], env=env, capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(done.returncode, run_status, done.stderr)
                self.assertEqual(done.stdout, out + ("\n" if out and not out.endswith("\n") else ""))
                lines = done.stderr.splitlines()
                self.assertEqual(lines, err.splitlines() + ([told] if told else []))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    install()
    unittest.main(verbosity=2)
