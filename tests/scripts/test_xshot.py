"""Tests of how scripts/xshot.py saves its picture: it replaces OUT.png only
once it is whole, keeping OUT.png's permissions, and a write that fails midway
or an interrupt leaves OUT.png as it was and nothing beside it.

The screen is a stand-in (Pillow's ImageGrab.grab gives a picture of one
colour), so no display is needed; tests/e2e/test_screenshot.py reads a real
screen. The script runs with the Python its first line names, which has
Pillow.
"""

import os
import shutil
import signal
import subprocess
import sys
import unittest

from script_cleanup import install, temporary_folder

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "xshot.py")
OLD = b"the picture saved before"

# Runs xshot.py with the stand-in screen; SAVE_FAILS makes the picture's save
# write part of the file and then fail ("error") or be interrupted ("term").
DRIVER = r"""
import os, runpy, signal, sys
from PIL import Image, ImageGrab
ImageGrab.grab = lambda xdisplay=None: Image.new("RGB", (64, 32), (200, 40, 10))
fails = os.environ.get("SAVE_FAILS")
if fails:
    def save(self, f, *args, **kwargs):
        if isinstance(f, (str, bytes, os.PathLike)):
            f = open(f, "wb")
        f.write(b"\x89PNG\r\n\x1a\n part of a picture")
        f.flush()
        if fails == "term":
            os.kill(os.getpid(), signal.SIGTERM)
        raise OSError(28, "No space left on device")
    Image.Image.save = save
sys.argv = [sys.argv[1]] + sys.argv[2:]
runpy.run_path(sys.argv[0], run_name="__main__")
"""


class XshotTest(unittest.TestCase):
    def setUp(self):
        self.folder = temporary_folder(prefix="vectrim-xshot-test.")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.out = os.path.join(self.folder, "shot.png")
        with open(self.out, "wb") as f:
            f.write(OLD)
        os.chmod(self.out, 0o640)

    def shot(self, *args, fails=None):
        env = dict(os.environ, DISPLAY=":99")
        env.pop("SAVE_FAILS", None)
        if fails:
            env["SAVE_FAILS"] = fails
        return subprocess.run(["/usr/bin/python3", "-c", DRIVER, SCRIPT] + list(args), cwd=self.folder, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_the_picture_replaces_the_old_one_whole(self):
        os.symlink("shot.png", os.path.join(self.folder, "link.png"))
        for name, area in (("shot.png", []), ("link.png", ["1", "2", "10", "20"])):
            with self.subTest(name=name):
                done = self.shot(name, *area)
                self.assertEqual(done.returncode, 0, done.stderr)
                picture = self.read(self.out)
                self.assertTrue(picture.startswith(b"\x89PNG\r\n\x1a\n"), picture[:16])
                self.assertEqual(os.stat(self.out).st_mode & 0o777, 0o640, "the old file's permissions")
                self.assertEqual(sorted(os.listdir(self.folder)), ["link.png", "shot.png"])
        self.assertEqual(os.readlink(os.path.join(self.folder, "link.png")), "shot.png")

    def test_a_new_picture_has_the_permissions_the_umask_gives(self):
        os.unlink(self.out)
        old = os.umask(0o027)
        try:
            done = self.shot("shot.png")
        finally:
            os.umask(old)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.stat(self.out).st_mode & 0o777, 0o640)
        self.assertEqual(os.listdir(self.folder), ["shot.png"])

    def test_a_write_that_fails_leaves_the_old_picture(self):
        for fails, status in (("error", 1), ("term", 128 + signal.SIGTERM)):
            with self.subTest(fails=fails):
                done = self.shot("shot.png", fails=fails)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertEqual(self.read(self.out), OLD)
                self.assertEqual(os.listdir(self.folder), ["shot.png"])
        done = self.shot("shot.png", fails="error")
        self.assertIn(b"No space left on device", done.stderr)


if __name__ == "__main__":
    install()
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.defaultTestLoader.loadTestsFromTestCase(XshotTest))
    sys.exit(0 if result.wasSuccessful() else 1)
