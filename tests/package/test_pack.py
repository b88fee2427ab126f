"""Tests of the packing scripts, package/Pack.cmake and package/Checksums.cmake,
as the package's build runs them: each output replaces the old one whole,
with its permissions, or not at all, and nothing is left beside it.

    test_pack.py CMAKE

A write that fails midway is one on a full disk: a small tmpfs in a mount
namespace of the test's own (util-linux unshare, as the Wine sessions use),
filled up to the free space a case leaves. Without namespaces those cases are
skipped.
"""

import hashlib
import os
import shutil
import subprocess
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from script_cleanup import install, temporary_folder  # noqa: E402

PACKAGE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "package"))
CMAKE = None
OLD = b"the output made before"
BIG = os.urandom(20000)


class PackTest(unittest.TestCase):
    def setUp(self):
        self.folder = temporary_folder(prefix="vectrim-pack-test.")
        self.addCleanup(shutil.rmtree, self.folder, True)
        for name, data in (("a.exe", BIG), ("b.txt", b"b\r\n")):
            with open(os.path.join(self.folder, name), "wb") as f:
                f.write(data)
        self.files = ["a.exe", "b.txt"]

    def old(self, name):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(OLD)
        os.chmod(path, 0o640)
        return path

    def run_script(self, script, out, files):
        option = "-DZIP=" if script == "Pack.cmake" else "-DOUT="
        return subprocess.run([CMAKE, option + out, "-P", os.path.join(PACKAGE, script)] + files,
                              cwd=self.folder, capture_output=True, text=True, timeout=60)

    def run_on_a_full_disk(self, free, script, out, files, relative=False):
        """Runs script in a copy of the folder on a disk with free bytes left
        (OUT named relative to that folder where RELATIVE, else by its whole
        path); the folder becomes what the run left there."""
        disk = temporary_folder(prefix="vectrim-pack-disk.")
        self.addCleanup(shutil.rmtree, disk, True)
        after = temporary_folder(prefix="vectrim-pack-after.")
        self.addCleanup(shutil.rmtree, after, True)
        option = "-DZIP=" if script == "Pack.cmake" else "-DOUT="
        shell = (
            'disk="$1" folder="$2" after="$3" free="$4"; shift 4\n'
            'mount -t tmpfs -o size=1m vectrim-full "$disk" || exit 77\n'
            'cp -a "$folder" "$disk/work" || exit 1\n'
            'cat /dev/zero > "$disk/filler" 2>/dev/null\n'
            'truncate -s "-$free" "$disk/filler" || exit 1\n'
            'cd "$disk/work" && "$@"; status=$?\n'
            'cp -a "$disk/work/." "$after" || exit 1\n'
            'exit "$status"\n')
        done = subprocess.run(["unshare", "-rm", "--propagation", "private", "sh", "-c", shell, "full", disk,
                               self.folder, after, str(free),
                               CMAKE, option + (out if relative else os.path.join(disk, "work", out)),
                               "-P", os.path.join(PACKAGE, script)]
                              + files, capture_output=True, text=True, timeout=60)
        if done.returncode == 77 or (done.returncode == 1 and "unshare" in done.stderr):
            self.skipTest("no mount namespace: " + done.stderr.strip())
        shutil.rmtree(self.folder)
        shutil.copytree(after, self.folder, symlinks=True)
        return done

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_the_zip_replaces_the_old_one_whole(self):
        zip_path = self.old("package.zip")
        done = self.run_script("Pack.cmake", "package.zip", self.files)
        self.assertEqual(done.returncode, 0, done.stderr)
        with zipfile.ZipFile(zip_path) as z:
            self.assertEqual(z.namelist(), self.files)
            self.assertEqual(z.read("a.exe"), BIG)
        self.assertEqual(os.stat(zip_path).st_mode & 0o777, 0o640, "the old zip's permissions")
        self.assertEqual(sorted(os.listdir(self.folder)), sorted(self.files + ["package.zip"]))

    def test_outputs_named_in_the_current_folder_are_made_there(self):
        # The build names SHA256SUMS.txt so. On a disk of its own (not the
        # one of /), a new file made anywhere but beside the output cannot be
        # renamed over it.
        for script, out in (("Checksums.cmake", "SHA256SUMS.txt"), ("Pack.cmake", "package.zip")):
            with self.subTest(script):
                self.old(out)
                done = self.run_on_a_full_disk(200000, script, out, self.files, relative=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertNotEqual(self.read(os.path.join(self.folder, out)), OLD)
                self.assertEqual([n for n in os.listdir(self.folder) if n.endswith(".partial")], [])

    def test_a_zip_not_packed_whole_leaves_the_old_one(self):
        # A file that is missing; a disk that fills in the first file's data,
        # and a disk full already, where a small zip's only write fails,
        # which cmake -E tar does not report.
        cases = [("a missing file", self.files + ["missing.dll"], None),
                 ("full in the first file", self.files, 8192),
                 ("full already", ["b.txt"], 0)]
        for name, files, free in cases:
            with self.subTest(name):
                self.old("package.zip")
                if free is None:
                    done = self.run_script("Pack.cmake", "package.zip", files)
                else:
                    done = self.run_on_a_full_disk(free, "Pack.cmake", "package.zip", files)
                self.assertNotEqual(done.returncode, 0, done.stderr)
                self.assertIn("it is as it was", " ".join(done.stderr.split()))
                self.assertEqual(self.read(os.path.join(self.folder, "package.zip")), OLD)
                self.assertEqual(sorted(os.listdir(self.folder)), sorted(self.files + ["package.zip"]))

    def test_the_checksums_replace_the_old_ones_whole_or_not_at_all(self):
        sums = self.old("SHA256SUMS.txt")
        done = self.run_on_a_full_disk(0, "Checksums.cmake", "SHA256SUMS.txt", self.files)
        self.assertNotEqual(done.returncode, 0, done.stderr)
        self.assertIn("it is as it was", " ".join(done.stderr.split()))
        self.assertEqual(self.read(sums), OLD)
        self.assertEqual(sorted(os.listdir(self.folder)), sorted(self.files + ["SHA256SUMS.txt"]))
        done = self.run_script("Checksums.cmake", "SHA256SUMS.txt", self.files)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.read(sums).decode(),
                         "".join("%s  %s\n" % (hashlib.sha256(self.read(os.path.join(self.folder, n))).hexdigest(), n)
                                 for n in self.files))
        self.assertEqual(os.stat(sums).st_mode & 0o777, 0o640, "the old list's permissions")
        self.assertEqual(sorted(os.listdir(self.folder)), sorted(self.files + ["SHA256SUMS.txt"]))


if __name__ == "__main__":
    CMAKE = sys.argv[1]
    install()
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(PackTest))
    sys.exit(0 if result.wasSuccessful() else 1)
