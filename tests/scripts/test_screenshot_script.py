"""Tests of scripts/screenshot.sh as a user runs it: the picture replaces
OUT.png only once it is whole, a failed or refused run leaves OUT.png as it
was, and nothing else is left beside it.

Each case runs a Wine session of its own (`wine cmd /c exit` is the program:
the picture is of the session's empty screen).
"""

import os
import shutil
import signal
import subprocess
import sys
import unittest

from script_cleanup import install, temporary_folder
from script_waits import wait_until

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "screenshot.sh")
OLD = b"the picture saved before"


class ScreenshotTest(unittest.TestCase):
    def setUp(self):
        self.folder = temporary_folder(prefix="vectrim-screenshot-test.")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.out = os.path.join(self.folder, "shot.png")
        with open(self.out, "wb") as f:
            f.write(OLD)
        os.chmod(self.out, 0o640)

    def shot(self, *args, crop=None):
        env = dict(os.environ)
        env.pop("CROP", None)
        if crop:
            env["CROP"] = crop
        return subprocess.run([SCRIPT] + list(args), cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_the_picture_replaces_the_old_one_whole(self):
        done = self.shot("shot.png", "0", "cmd", "/c", "exit", crop="0 0 64 32")
        self.assertEqual(done.returncode, 0, done.stderr)
        picture = self.read(self.out)
        self.assertTrue(picture.startswith(b"\x89PNG\r\n\x1a\n"), picture[:16])
        self.assertEqual(os.stat(self.out).st_mode & 0o777, 0o640, "the old file's permissions")
        self.assertEqual(os.listdir(self.folder), ["shot.png"])

    def test_a_picture_not_taken_leaves_the_old_one(self):
        done = self.shot("shot.png", "0", "cmd", "/c", "exit", crop="not a rectangle")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn(b"no picture saved", done.stderr)
        self.assertEqual(self.read(self.out), OLD)
        self.assertEqual(os.listdir(self.folder), ["shot.png"])

    def test_an_interrupted_run_leaves_the_old_picture(self):
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number):
                proc = subprocess.Popen([SCRIPT, "shot.png", "60", "cmd", "/c", "exit"], cwd=self.folder,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, start_new_session=True)
                self.addCleanup(lambda p=proc: p.poll() is not None or (p.kill(), p.wait()))
                started = wait_until(lambda: len(os.listdir(self.folder)) > 1 or proc.poll() is not None, 60)
                self.assertTrue(started and proc.poll() is None, "the script did not start its session")
                # Ctrl-C reaches the whole group; TERM the script alone.
                if number == signal.SIGINT:
                    os.killpg(proc.pid, number)
                else:
                    proc.send_signal(number)
                _, errors = proc.communicate(timeout=60)
                self.assertEqual(proc.returncode, 128 + number, errors)
                self.assertEqual(self.read(self.out), OLD)
                self.assertEqual(os.listdir(self.folder), ["shot.png"])

    def test_an_output_in_tmp_itself(self):
        # The caller's /tmp is not the session's: a file named there alone is
        # reachable in the session as itself, which cannot be renamed over.
        out = "/tmp/vectrim-screenshot-test-%d.png" % os.getpid()
        self.addCleanup(lambda: os.path.exists(out) and os.remove(out))
        with open(out, "wb") as f:
            f.write(OLD)
        os.chmod(out, 0o640)
        done = self.shot(out, "0", "cmd", "/c", "exit", crop="0 0 64 32")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(self.read(out).startswith(b"\x89PNG\r\n\x1a\n"))
        self.assertEqual(os.stat(out).st_mode & 0o777, 0o640, "the old file's permissions")
        self.assertEqual([name for name in os.listdir("/tmp") if os.path.basename(out) in name],
                         [os.path.basename(out)])

    def test_an_output_the_program_takes_is_refused(self):
        program = os.path.join(self.folder, "program.exe")
        shutil.copyfile(shutil.which("sh"), program)
        os.link(program, os.path.join(self.folder, "same.png"))
        for args in (["program.exe", "0", "program.exe"], ["same.png", "0", "./program.exe"],
                     ["shot.png", "0", "cmd", "/c", "type", "shot.png"]):
            with self.subTest(args=args):
                before = self.read(os.path.join(self.folder, args[0]))
                done = self.shot(*args)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(b"save the picture into another file", done.stderr)
                self.assertEqual(self.read(os.path.join(self.folder, args[0])), before)
        self.assertEqual(sorted(os.listdir(self.folder)), ["program.exe", "same.png", "shot.png"])


if __name__ == "__main__":
    install()
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.defaultTestLoader.loadTestsFromTestCase(ScreenshotTest))
    sys.exit(0 if result.wasSuccessful() else 1)
