"""Tests of the arguments of scripts/test.sh and scripts/run.sh, which take
none: -h or --help prints what the script does, with status 0; any other
argument is refused with status 2. Either way the script ends at once,
having set up, built and run nothing.

  test_script_arguments.py [unittest args]

Runs on the build host."""

import os
import signal
import subprocess
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "scripts")


def run(script, *args):
    proc = subprocess.Popen([os.path.join(SCRIPTS, script), *args], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        # It went on to set up and build: end it with all it started.
        os.killpg(proc.pid, signal.SIGTERM)
        out, err = proc.communicate()
        raise AssertionError("%s %s did not end at once:\n%s%s" % (script, " ".join(args), out, err))
    return proc.returncode, out, err


class ArgumentsTest(unittest.TestCase):
    def test_help(self):
        for script in ("test.sh", "run.sh"):
            for flag in ("-h", "--help"):
                with self.subTest(script=script, flag=flag):
                    status, out, err = run(script, flag)
                    self.assertEqual(status, 0, out + err)
                    self.assertTrue(out.startswith("usage: scripts/%s" % script), out)
                    self.assertEqual(err, "")

    def test_other_arguments_are_refused(self):
        for script in ("test.sh", "run.sh"):
            for args in (("--bogus",), ("extra",), ("-h", "extra"), ("", "x")):
                with self.subTest(script=script, args=args):
                    status, out, err = run(script, *args)
                    self.assertEqual(status, 2, out + err)
                    self.assertEqual(out, "")
                    self.assertIn("usage: scripts/%s" % script, err)


if __name__ == "__main__":
    unittest.main()
