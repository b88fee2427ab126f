"""Checks the Windows package zip:

  check_package.py PACKAGE.zip FILES

FILES: the names the package's list (package/CMakeLists.txt) puts in the
zip, separated by commas.

- it holds exactly the files of that list, each once, and among them both
  programs, Vectrim.exe and vectrim-check.exe, README.txt and SHA256SUMS.txt;
- README.txt's list of what is in the package names exactly those files, and
  its list of messages exactly the program's messages (read from its
  sources, as the end-to-end tests read them);
- README.txt ends every line, its last included, in CR LF (Notepad before
  Windows 10 shows a text with LF line ends as one line);
- SHA256SUMS.txt names every other file of the zip once, with its SHA-256;
- every program in it is stripped (no debug sections, no symbol table) and
  imports only libraries that come with Windows.
"""

import hashlib
import os
import re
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
# What a user gets, whatever the package's list says.
REQUIRED = ("Vectrim.exe", "vectrim-check.exe", "README.txt", CHECKSUMS)
ZIP = None
LISTED = None  # the package's list of files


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

    def readme(self):
        with open(self.path("README.txt"), encoding="utf-8") as f:
            return f.read().replace("\r\n", "\n")

    def test_holds_the_programs_its_readme_and_checksums(self):
        for name in REQUIRED:
            self.assertIn(name, self.names)
        self.assertEqual(len(self.names), len(set(self.names)))
        self.assertEqual(sorted(self.names), sorted(LISTED), "the zip holds the package's list")

    def test_readme_names_what_is_in_the_package(self):
        section = self.readme().split("What is in this package\n", 1)[1].split("\n\n", 2)[1]
        named = re.findall(r"^  (\S+)  ", section, re.MULTILINE)
        self.assertEqual(sorted(named), sorted(self.names), section)

    def test_readme_lists_the_programs_messages(self):
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
        import vectrim_symbols as symbols
        with open(os.path.join(symbols.SOURCE_ROOT, "dialog", "VectrimDlg.cpp"), encoding="latin-1") as f:
            limits = set(re.findall(r"DDV_MaxChars\(pDX, m_str\w+, (\d+)\)", f.read()))
        self.assertEqual(len(limits), 1, limits)
        program = {text.replace("\n", " ") for name, text in symbols.TEXTS.items() if name.endswith("_TEXT")}
        program |= {symbols.framework_message("AFX_IDP_FAILED_TO_LAUNCH_HELP"),
                    symbols.framework_message("AFX_IDP_PARSE_STRING_SIZE", limits.pop())}
        section = self.readme().split("\nMessages\n--------\n", 1)[1].split("\n\nAbout Vectrim", 1)[0]
        # Each message heads its entry, two spaces in, in quotes; the
        # explanation under it is indented further.
        headings = "\n".join(line for line in section.split("\n") if line.startswith('  "'))
        self.assertEqual(set(re.findall(r'"([^"]+)"', headings)), program, headings)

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
    if len(sys.argv) < 3:
        raise SystemExit("usage: check_package.py PACKAGE.zip FILES [unittest args]")
    ZIP = sys.argv.pop(1)
    LISTED = sys.argv.pop(1).split(",")
    unittest.main(verbosity=2)
