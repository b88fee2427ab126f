"""vectrim-check.exe beside the simulated host: the sample board's make-up,
no move call and one TCloseDesign, and what it says without a library or a
design, with a file of that name that is no 32-bit library, when asked for
its usage, and in a console (folder names in their own characters)."""

import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import termios
import time
from unittest import mock

import vectrim_e2e as e2e

# The widest line of the tool's own text: an 80-column console window.
LINE_WIDTH = 79
CONNECTION = "\"Communication with PCAD PCB cannot be established!\""


def pe32_plus_dll():
    """A small 64-bit (x64, PE32+) DLL with one empty code section: a real
    library, but not one a 32-bit process can load."""
    coff = struct.pack("<HHIIIHH", 0x8664, 1, 0, 0, 0, 240, 0x2022)
    optional = struct.pack("<HBBIIIIIQIIHHHHHHIIIIHHQQQQII", 0x20B, 14, 0, 0x200, 0, 0, 0, 0x1000,
                           0x180000000, 0x1000, 0x200, 6, 0, 0, 0, 6, 0, 0, 0x2000, 0x200, 0, 2, 0x160,
                           0x100000, 0x1000, 0x100000, 0x1000, 0, 16) + bytes(16 * 8)
    section = struct.pack("<8sIIIIIIHHI", b".text", 0x200, 0x1000, 0x200, 0x200, 0, 0, 0, 0, 0x60000020)
    headers = b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40) + b"PE\0\0" + coff + optional + section
    return headers.ljust(0x200, b"\0") + b"\xC3".ljust(0x200, b"\0")


def own_lines(out, paths):
    """The lines of the tool's own text: all but those that show one of the
    paths (a path stands on a line of its own, unbroken)."""
    return [line for line in out.split("\n") if not any(p.lower() in line.lower() for p in paths)]


def run_tool_in_terminal(folder, env):
    """vectrim-check.exe run in folder with a terminal for its standard
    handles: Wine gives it a console, which writes to the terminal in the
    terminal's encoding (UTF-8 here). Returns (exit code, what the terminal
    got)."""
    tool = os.path.join(folder, "vectrim-check.exe")
    shutil.copyfile(e2e.check_tool_path(), tool)
    master, slave = pty.openpty()
    # A window wide enough for the paths, which the console would break at
    # its width.
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 250, 0, 0))
    proc = subprocess.Popen(e2e.wine_command() + [tool], cwd=folder, env=env, stdin=slave, stdout=slave,
                            stderr=slave)
    os.close(slave)
    got = b""
    deadline = time.monotonic() + 60
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 1)
            if ready:
                try:
                    data = os.read(master, 65536)
                except OSError:  # the terminal's other end has closed
                    break
                if not data:
                    break
                got += data
            elif proc.poll() is not None:
                break
        status = proc.wait(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)
    return status, got


class CheckToolTest(e2e.VectrimTestCase):

    def folder_with_host(self):
        folder = self.new_folder()
        shutil.copyfile(self.paths.dll, os.path.join(folder, "Dbx32.dll"))
        return folder

    def test_sample_board_counts_without_moving(self):
        folder = self.folder_with_host()
        design = os.path.join(folder, "board.design")
        journal = os.path.join(folder, "journal.txt")
        shutil.copyfile(self.paths.sample, design)
        with open(design, "rb") as f:
            before = f.read()

        status, out = e2e.run_check(folder, design=design, journal=journal)
        self.assertEqual(status, 0, out)
        library = e2e.to_windows_path(os.path.join(folder, "Dbx32.dll"))
        self.assertIn(("Dbx32.dll: %s\n" % library).lower(), out.lower())
        self.assertIn("TOpenDesign: attached\n", out)

        # The counts are the board's own, read from the design file.
        board = e2e.read_design(design)
        selected = board.selected()
        def count(kind):
            items = [i for i in selected if i.kind == kind]
            return len(items), sum(1 for i in items if i.fixed)
        components, lines, vias = count("component"), count("line"), count("via")
        other = len(selected) - components[0] - lines[0] - vias[0]
        self.assertEqual((components, lines, vias, other), ((4, 1), (2, 0), (3, 1), 1))
        self.assertIn("Selected items: %d\n" % len(selected), out)
        self.assertIn("  components   %d (%d fixed)\n" % components, out)
        self.assertIn("  lines/wires  %d (%d fixed)\n" % lines, out)
        self.assertIn("  vias         %d (%d fixed)\n" % vias, out)
        self.assertIn("  other        %d (moved with All Items only)\n" % other, out)
        for choice, (n, fixed), call in (("Components only", components, "TMoveComponent"),
                                         ("Lines/Wires only", lines, "TMoveLine"),
                                         ("Vias only", vias, "TMoveVia")):
            self.assertIn("  %-18s%d would move (%s); %d fixed would stay\n" % (choice, n - fixed, call, fixed), out)
        self.assertIn("  All Items         %d would move (TMoveItem, the general move), fixed or not\n"
                      % len(selected), out)
        self.assertEqual([line for line in own_lines(out, [library]) if len(line) > LINE_WIDTH], [], out)

        # In the journal: one open, the whole selection, one close, no move.
        with open(journal, encoding="latin-1") as f:
            names = [c.op for c in map(e2e.JournalCall.parse, f) if c]
        self.assertEqual(names, ["TOpenDesign", "TGetFirstSelectedItem"] + ["TGetNextSelectedItem"] * len(selected)
                         + ["TCloseDesign"])
        self.assertFalse([n for n in names if n.startswith("TMove")])
        with open(design, "rb") as f:
            self.assertEqual(f.read(), before, "the board is unchanged")

    def test_without_design(self):
        folder = self.folder_with_host()
        journal = os.path.join(folder, "journal.txt")
        status, out = e2e.run_check(folder, design=os.path.join(folder, "missing.design"), journal=journal)
        self.assertEqual(status, 1, out)
        self.assertIn("TOpenDesign: failed (status 7): no design attached.", out)
        self.assertEqual([line for line in own_lines(out, [e2e.to_windows_path(folder)]) if len(line) > LINE_WIDTH],
                         [], out)
        self.assertIn("TCloseDesign: called once", out)
        self.assertNotIn("Selected items", out)

    def test_without_library_the_whole_report(self):
        # PATH as Wine makes it: WINEPATH's folders first (an empty entry is
        # no folder), then those of Wine's own prefix.
        bare = self.new_folder()
        with mock.patch.dict(os.environ, {"WINEPATH": "C:\\Path One;;D:\\two"}):
            status, out = e2e.run_check(bare)
        self.assertEqual(status, 2, out)
        self.assertNotIn("\0", out)
        lines = out.split("\n")
        self.assertEqual(lines[:3], ["Vectrim check: Dbx32.dll as Vectrim loads it",
                                     "Dbx32.dll: not found (Windows error 126)",
                                     "Looked for it in these folders, in this order:"], out)
        # Every folder of the search, then the advice, and nothing after it:
        # the report goes on past the last folder of PATH.
        self.assertEqual(lines[-4:], [
            "Without it Vectrim says %s" % CONNECTION,
            "and ends. Put Vectrim.exe (and this tool) into the folder that holds the",
            "editor's Dbx32.dll, or start them in that folder.",
            ""], out)
        folders = lines[3:-4]
        self.assertTrue(all(f.startswith("  ") and f.strip() == f[2:] and f.strip() for f in folders), out)
        folders = [f[2:] for f in folders]
        here = e2e.to_windows_path(bare).lower()
        # The program's folder, the system folder, the 16-bit system folder,
        # the Windows folder, then PATH; the current folder is the program's,
        # and PATH holds the system folder again: each is listed once.
        self.assertEqual(folders[0].lower(), here)
        self.assertEqual(folders[2].lower(), folders[3].lower() + "\\system", out)
        self.assertEqual(folders[4:6], ["C:\\Path One", "D:\\two"], out)
        self.assertEqual(len({f.lower() for f in folders}), len(folders), out)
        self.assertNotIn("TOpenDesign", out)

    def test_drive_root_in_the_search_list_keeps_its_backslash(self):
        # Started in the root of drive Z: (Unix /), from a folder without
        # the library: the current folder is listed as "Z:\", not "Z:"
        # (the current folder of drive Z).
        bare = self.new_folder()
        status, out, _ = e2e.run_check_tool(bare, cwd="/")
        out = out.decode("latin-1").replace("\r\n", "\n")
        self.assertEqual(status, 2, out)
        self.assertIn("\n  Z:\\\n", out)
        self.assertNotIn("\n  Z:\n", out)

    def test_file_that_is_no_32_bit_library_is_found_but_not_loaded(self):
        # A text file, an empty file and a 64-bit DLL, each named Dbx32.dll
        # beside the tool: Windows finds it and cannot load it.
        for name, content in (("text", b"This is not a library.\r\n"), ("empty", b""),
                              ("64-bit", pe32_plus_dll())):
            with self.subTest(name):
                folder = self.new_folder()
                with open(os.path.join(folder, "Dbx32.dll"), "wb") as f:
                    f.write(content)
                status, out = e2e.run_check(folder)
                self.assertEqual(status, 2, out)
                library = e2e.to_windows_path(os.path.join(folder, "Dbx32.dll"))
                lines = out.split("\n")
                self.assertEqual(lines[1], "Dbx32.dll: found, but it is not a 32-bit Windows library "
                                           "(Windows error 193):", out)
                self.assertEqual(lines[2].lower(), "  " + library.lower(), out)
                self.assertEqual(lines[3], "Vectrim cannot load it either: it says \"Communication with PCAD PCB "
                                           "cannot be", out)
                flat = " ".join(out.split())
                self.assertIn("a 64-bit library, or no library at all", flat)
                self.assertNotIn("not found", out)
                self.assertNotIn("Looked for it", out)
                self.assertEqual([line for line in own_lines(out, [library]) if len(line) > LINE_WIDTH], [], out)

    def test_library_whose_own_library_is_missing_is_found_but_not_loaded(self):
        # The simulated host's DLL with the name of one library it imports
        # (msvcrt.dll) changed to one that is nowhere: Windows finds Dbx32.dll
        # and reports "not found" (126) for what it needs.
        folder = self.new_folder()
        with open(self.paths.dll, "rb") as f:
            image = f.read()
        self.assertEqual(image.count(b"msvcrt.dll"), 1)
        with open(os.path.join(folder, "Dbx32.dll"), "wb") as f:
            f.write(image.replace(b"msvcrt.dll", b"msvcrq.dll"))
        status, out = e2e.run_check(folder)
        self.assertEqual(status, 2, out)
        library = e2e.to_windows_path(os.path.join(folder, "Dbx32.dll"))
        lines = out.split("\n")
        self.assertEqual(lines[1], "Dbx32.dll: found, but a library it needs is missing (Windows error 126):", out)
        self.assertEqual(lines[2].lower(), "  " + library.lower(), out)
        self.assertIn("repair or reinstall PCAD PCB", " ".join(out.split()))

    def test_usage_for_help_and_an_unknown_argument(self):
        folder = self.folder_with_host()
        journal = os.path.join(folder, "journal.txt")
        env = dict(os.environ, VECTRIM_SIM_JOURNAL=e2e.to_windows_path(journal))
        usage = None
        for argument in ("/?", "--help"):
            with self.subTest(argument):
                status, out, err = e2e.run_check_tool(folder, argument, env=env)
                self.assertEqual(status, 0, out)
                text = out.decode("latin-1").replace("\r\n", "\n")
                self.assertTrue(text.startswith("Usage: vectrim-check [/?]\n"), text)
                self.assertIn("\nExit codes:\n  0  it attached to a design\n", text)
                self.assertEqual(err, b"")
                self.assertEqual([line for line in text.split("\n") if len(line) > LINE_WIDTH], [], text)
                usage = text
        for arguments, unknown in ((["foo"], "foo"), (["/?", "foo"], "foo"), (["-x"], "-x")):
            with self.subTest(arguments):
                status, out, err = e2e.run_check_tool(folder, *arguments, env=env)
                self.assertEqual(status, 2, err)
                self.assertEqual(out, b"")
                self.assertEqual(err.decode("latin-1").replace("\r\n", "\n"),
                                 "vectrim-check: unknown argument \"%s\"\n\n%s" % (unknown, usage))
        # Neither loaded the library's design: no call reached it.
        self.assertFalse(os.path.exists(journal))

    def test_console_shows_folder_names_in_their_own_characters(self):
        # A folder named in Russian and in Chinese, neither in the ANSI code
        # page (Windows-1252 under the C.UTF-8 locale the test sets).
        bare = os.path.join(self.new_folder(), "Проекты", "плата 基板")
        os.makedirs(bare)
        here = e2e.to_windows_path(bare)
        env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
        status, shown = run_tool_in_terminal(bare, env)
        self.assertEqual(status, 2, shown)
        # The terminal gets the console's text; Wine's console adds its own
        # cursor controls and a CR before each line end.
        text = re.sub("\x1b\\[[?0-9;]*[A-Za-z]", "", shown.decode("utf-8")).replace("\r", "")
        lines = text.split("\n")
        self.assertIn("Dbx32.dll: not found (Windows error 126)", lines, text)
        self.assertIn("  " + here, lines, text)
        self.assertEqual([line for line in own_lines(text, [here]) if len(line) > LINE_WIDTH], [], text)

        # To a pipe the same report comes in the ANSI code page: the names'
        # letters that it lacks as "?"; to a file as well.
        ansi = here.encode("cp1252", "replace")
        with mock.patch.dict(os.environ, {"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"}):
            status, out = e2e.run_check(bare)
        self.assertEqual(status, 2, out)
        self.assertIn("\n  %s\n" % ansi.decode("latin-1"), out)
        status, out, _ = e2e.run_check_tool(bare, env=env)
        self.assertEqual(status, 2, out)
        self.assertIn(b"\r\n  " + ansi + b"\r\n", out)
        self.assertNotIn(here.encode("utf-8"), out)


if __name__ == "__main__":
    e2e.main()
