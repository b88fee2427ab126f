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
import sys
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "scripts")
WINE_RUN = [os.path.join(SCRIPTS, "wine-run.sh")]
# The display scale's tests run the same way.
AT_SCALE = [os.path.join(SCRIPTS, "wine-run-at-scale.sh"), "120"]
PROGRAM = None


class WineRunTest(unittest.TestCase):
    def test_status_and_a_fault_after_the_cases(self):
        # (what the program is asked, its status, whether wine-run.sh says
        # that every case passed before the process faulted)
        told = "wine-run: every case passed ([  PASSED  ] 1 test.), then %s ended with status 5 " \
               "as its process exited" % PROGRAM
        cases = [(WINE_RUN, (), 0, False),
                 (WINE_RUN, ("VECTRIM_TEST_EXIT_FAULT",), 5, True),
                 (WINE_RUN, ("VECTRIM_TEST_CASE_FAILS",), 1, False),
                 (WINE_RUN, ("VECTRIM_TEST_CASE_FAILS", "VECTRIM_TEST_EXIT_FAULT"), 5, False),
                 (AT_SCALE, ("VECTRIM_TEST_EXIT_FAULT",), 5, True)]
        for runner, asked, status, tells in cases:
            with self.subTest(runner=os.path.basename(runner[0]), asked=asked):
                env = {k: v for k, v in os.environ.items() if not k.startswith("VECTRIM_TEST_")}
                env.update((name, "1") for name in asked)
                done = subprocess.run(runner + [PROGRAM], env=env, capture_output=True, text=True, timeout=120)
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                out = done.stdout.splitlines()
                self.assertIn("[ RUN      ] ExitFaultProgram.PassesUnlessAsked", out)
                self.assertIn("[  FAILED  ] 1 test, listed below:" if "VECTRIM_TEST_CASE_FAILS" in asked
                              else "[  PASSED  ] 1 test.", out)
                lines = done.stderr.splitlines()
                self.assertEqual(any(line.startswith("wine-run: every case passed") for line in lines), tells,
                                 done.stderr)
                if tells:
                    # After Wine's report of the fault.
                    self.assertEqual(lines[-1], told)
                    self.assertTrue(any("Unhandled page fault" in line for line in lines), done.stderr)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
