"""What the script tests do when their run is interrupted (script_cleanup.py):
the run ends there, with 128 + the signal's number, having ended what it
started and removed the folders it made; no later test runs. unittest takes
an exception raised in a test (SystemExit included) for that test's error
and goes on, so the end cannot be an exception."""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# A test run such as the script tests' own: its first test makes a folder,
# notes it and is interrupted inside a subtest; its second test notes that it
# ran. argv: the report folder, the signal's number.
RUN = r'''
import os, signal, sys, time, unittest
sys.path.insert(0, sys.argv[3])
from script_cleanup import install, on_interrupt, temporary_folder

report, number = sys.argv[1], int(sys.argv[2])

def note(name, text=""):
    with open(os.path.join(report, name), "w") as f:
        f.write(text)

class Interrupted(unittest.TestCase):
    def test_1_interrupted(self):
        note("folder", temporary_folder(prefix="vectrim-cleanup-test."))
        with self.subTest("inside a subtest"):
            os.kill(os.getpid(), number)
            time.sleep(30)

    def test_2_after(self):
        note("went-on")

on_interrupt(lambda: note("ended"))
install()
unittest.main(argv=[sys.argv[0]], verbosity=2)
'''


class InterruptedRunTest(unittest.TestCase):
    def test_an_interrupted_run_ends_there_and_leaves_nothing(self):
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal.Signals(number).name), tempfile.TemporaryDirectory() as report:
                run = subprocess.run([sys.executable, "-c", RUN, report, str(number), HERE],
                                     capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, 128 + number, run.stderr)
                self.assertTrue(os.path.exists(os.path.join(report, "ended")), "what the run started was not ended")
                with open(os.path.join(report, "folder")) as f:
                    folder = f.read()
                self.assertFalse(os.path.exists(folder), "the run's folder was left")
                self.assertFalse(os.path.exists(os.path.join(report, "went-on")), "a test ran after the interrupt")


if __name__ == "__main__":
    unittest.main(verbosity=2)
