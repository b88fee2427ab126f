"""Tests of `vectrim-design draw` as a user runs it: the picture it writes
replaces the old one whole or not at all, and the design file is never its
output.

  test_design_tool.py TOOL SAMPLE_DESIGN

TOOL is the native vectrim-design, or vectrim-design.exe, which runs under
Wine (this script then runs inside a Wine session). A full filesystem is a
small tmpfs mounted in a mount namespace of the test's own (root, or an
unprivileged user namespace); where none can be made those cases are skipped.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

TOOL = None
SAMPLE = None
WINDOWS = False

OLD_PICTURE = b"<svg>the picture drawn before</svg>\n"


def draw(cwd, *args):
    command = (["wine", TOOL] if WINDOWS else [TOOL]) + ["draw"] + list(args)
    done = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return done.returncode, done.stderr.decode("latin-1").replace("\r\n", "\n")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class DrawTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vectrim-draw-test.")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.design = os.path.join(self.folder, "d.txt")
        shutil.copyfile(SAMPLE, self.design)

    def path(self, name):
        return os.path.join(self.folder, name)

    def assertOnly(self, names):
        self.assertEqual(sorted(os.listdir(self.folder)), sorted(names), "files left in the folder")

    def test_draw_writes_a_new_picture_and_replaces_an_old_one(self):
        status, errors = draw(self.folder, "d.txt", "x.svg")
        self.assertEqual((status, errors), (0, ""))
        picture = read(self.path("x.svg"))
        self.assertTrue(picture.startswith(b"<?xml") and picture.rstrip().endswith(b"</svg>"), picture[-80:])
        with open(self.path("x.svg"), "wb") as f:
            f.write(OLD_PICTURE)
        if not WINDOWS:
            os.chmod(self.path("x.svg"), 0o640)
        status, errors = draw(self.folder, "d.txt", "x.svg")
        self.assertEqual((status, errors), (0, ""))
        self.assertEqual(read(self.path("x.svg")), picture)
        self.assertOnly(["d.txt", "x.svg"])
        if not WINDOWS:
            self.assertEqual(os.stat(self.path("x.svg")).st_mode & 0o777, 0o640, "the old file's permissions")
            # Through a symbolic link: the file it points to is replaced, the link stays.
            os.symlink("x.svg", self.path("link.svg"))
            with open(self.path("x.svg"), "wb") as f:
                f.write(OLD_PICTURE)
            status, errors = draw(self.folder, "d.txt", "link.svg")
            self.assertEqual((status, errors), (0, ""))
            self.assertTrue(os.path.islink(self.path("link.svg")))
            self.assertEqual(read(self.path("x.svg")), picture)
            self.assertOnly(["d.txt", "x.svg", "link.svg"])

    def test_an_output_that_is_the_design_file_is_refused(self):
        os.mkdir(self.path("sub"))
        os.link(self.design, self.path("hard.txt"))
        outputs = ["d.txt", "./d.txt", "sub/../d.txt", "../%s/d.txt" % os.path.basename(self.folder), "hard.txt"]
        if WINDOWS:
            outputs.append("D.TXT")  # one file on Windows' file systems, whatever the case
        else:
            os.symlink("d.txt", self.path("soft.txt"))
            outputs.append("soft.txt")
        for output in outputs:
            with self.subTest(output=output):
                status, errors = draw(self.folder, "d.txt", output)
                self.assertEqual(status, 2, errors)
                self.assertIn("%s: the output is the design file d.txt; draw into another file" % output, errors)
                self.assertEqual(read(self.design), read(SAMPLE), "the design was changed")
        self.assertOnly(["d.txt", "hard.txt", "sub"] + ([] if WINDOWS else ["soft.txt"]))

    def test_an_interrupted_draw_leaves_the_old_picture_or_the_whole_new_one(self):
        if WINDOWS:
            self.skipTest("signals are sent to the native tool")
        # A large board, whose picture (about 50 MB) takes a while to write:
        # Ctrl-C comes while the new file is there beside x.svg.
        with open(self.design, "w") as f:
            f.write("workspace 0 0 2000000000 2000000000\n")
            for i in range(100000):
                f.write("via V%d %d 1000 fixed=0 selected=1\n" % (i, 1000 + 100 * i))
        with open(self.path("x.svg"), "wb") as f:
            f.write(OLD_PICTURE)
        tool = subprocess.Popen([TOOL, "draw", "d.txt", "x.svg"], cwd=self.folder, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(lambda: tool.poll() is not None or (tool.kill(), tool.wait()))
        partial = []
        deadline = time.monotonic() + 60  # a bound on a hang only
        while tool.poll() is None and not partial and time.monotonic() < deadline:
            partial = [n for n in os.listdir(self.folder) if n.startswith(".x.svg.")]
        self.assertTrue(partial, "the new file was never seen beside x.svg")
        tool.send_signal(signal.SIGINT)
        tool.communicate(timeout=60)
        self.assertOnly(["d.txt", "x.svg"])
        picture = read(self.path("x.svg"))
        if tool.returncode == -signal.SIGINT:
            self.assertEqual(picture, OLD_PICTURE)
        else:
            # The signal came after the rename: the new picture is whole.
            self.assertEqual(tool.returncode, 0)
            self.assertTrue(picture.endswith(b"</svg>\n"), picture[-40:])

    def test_a_full_filesystem_loses_no_file(self):
        if WINDOWS:
            self.skipTest("a full filesystem is made with a Linux mount namespace, for the native tool")
        # /dev/full: a device, written in place; every write fails.
        status, errors = draw(self.folder, "d.txt", "/dev/full")
        self.assertEqual(status, 2, errors)
        self.assertIn("/dev/full: cannot write the file (No space left on device)", errors)
        # A tmpfs filled up, with an old picture in it and without one.
        script = r'''
            mount -t tmpfs -o size=256k tmpfs "$1" || exit 77
            set -e
            cd "$1"
            cp "$2" d.txt
            printf '%s' "$3" >old.svg
            cp old.svg x.svg
            dd if=/dev/zero of=fill bs=4k 2>/dev/null || :
            for out in x.svg new.svg; do
              status=0
              "$4" draw d.txt "$out" 2>>"$5" || status=$?
              echo "$out $status"
            done
            rm fill
            cmp -s old.svg x.svg && echo "x.svg kept"
            ls -A
        '''
        mount_point = self.path("full")
        os.mkdir(mount_point)
        unshare = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-r", "-m"]
        # What the tool says goes outside the full filesystem.
        errors = self.path("errors.txt")
        done = subprocess.run(unshare + ["sh", "-c", script, "sh", mount_point, SAMPLE, OLD_PICTURE.decode(), TOOL,
                                         errors],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        if done.returncode == 77 or (done.returncode != 0 and not done.stdout):
            self.skipTest("no tmpfs can be mounted in a mount namespace here: " + done.stderr.strip())
        lines = done.stdout.splitlines()
        self.assertEqual(lines[:3], ["x.svg 2", "new.svg 2", "x.svg kept"], done.stdout + done.stderr)
        self.assertEqual(sorted(lines[3:]), ["d.txt", "old.svg", "x.svg"], "the files on the filesystem: " + done.stdout)
        with open(errors) as f:
            self.assertEqual(f.read(), "".join("vectrim-design: %s: cannot write the file (No space left on device)\n"
                                               % name for name in ("x.svg", "new.svg")))


if __name__ == "__main__":
    TOOL, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    WINDOWS = TOOL.lower().endswith(".exe")
    del sys.argv[1:3]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(DrawTest))
    sys.exit(0 if result.wasSuccessful() else 1)
