"""Checks the Windows package zip:

  check_package.py PACKAGE.zip

- it holds Vectrim.exe, README.txt and SHA256SUMS.txt;
- README.txt ends every line, its last included, in CR LF (Notepad before
  Windows 10 shows a text with LF line ends as one line);
- SHA256SUMS.txt names every other file of the zip once, with its SHA-256;
- every program in it is stripped (no debug sections, no symbol table) and
  imports only libraries that come with Windows.
"""

import hashlib
import os
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pe_image  # noqa: E402

# Libraries of Windows itself (upper case); the programs link everything
# else statically and bind the host's Dbx32.dll at run time.
SYSTEM_LIBRARIES = {
    "KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "MSVCRT.DLL", "ADVAPI32.DLL", "COMCTL32.DLL",
    "COMDLG32.DLL", "SHELL32.DLL", "SHLWAPI.DLL", "OLE32.DLL", "OLEAUT32.DLL", "VERSION.DLL",
    "WINMM.DLL", "WS2_32.DLL", "UXTHEME.DLL", "IMM32.DLL",
}
CHECKSUMS = "SHA256SUMS.txt"
ZIP = None


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="vectrim-package-test.")
        with zipfile.ZipFile(ZIP) as z:
            cls.names = z.namelist()
            z.extractall(cls.dir)

    @classmethod
    def tearDownClass(cls):
        import shutil
        shutil.rmtree(cls.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_holds_the_program_its_readme_and_checksums(self):
        for name in ("Vectrim.exe", "README.txt", CHECKSUMS):
            self.assertIn(name, self.names)
        self.assertEqual(len(self.names), len(set(self.names)))

    def test_readme_lines_end_in_cr_lf(self):
        with open(self.path("README.txt"), "rb") as f:
            text = f.read()
        self.assertGreater(text.count(b"\r\n"), 10)
        self.assertTrue(text.endswith(b"\r\n"), "the last line ends in CR LF")
        bare = text.replace(b"\r\n", b"")
        self.assertEqual((bare.count(b"\n"), bare.count(b"\r")), (0, 0), "an LF or CR alone")

    def test_checksums_cover_every_file(self):
        listed = {}
        with open(self.path(CHECKSUMS), "rb") as f:
            for line in f.read().decode("ascii").splitlines():
                digest, name = line.split("  ", 1)
                self.assertNotIn(name, listed, "listed twice: " + name)
                listed[name] = digest
        self.assertEqual(sorted(listed), sorted(n for n in self.names if n != CHECKSUMS))
        for name, digest in listed.items():
            with open(self.path(name), "rb") as f:
                self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest, name)

    def test_programs_are_stripped_and_import_only_system_libraries(self):
        programs = [n for n in self.names if n.lower().endswith((".exe", ".dll"))]
        self.assertIn("Vectrim.exe", programs)
        for name in programs:
            with self.subTest(name):
                image = pe_image.PeImage(self.path(name))
                debug = [s for s in image.section_names() if s.startswith((".debug", ".zdebug"))]
                self.assertEqual(debug, [], "debug sections")
                self.assertEqual(image.symbol_count, 0, "symbol table")
                imports = {i.upper() for i in image.imports()}
                self.assertTrue(imports, "no imports read")
                self.assertEqual(imports - SYSTEM_LIBRARIES, set())


if __name__ == "__main__":
    if len(sys.argv) < 2:
        raise SystemExit("usage: check_package.py PACKAGE.zip [unittest args]")
    ZIP = sys.argv.pop(1)
    unittest.main(verbosity=2)
