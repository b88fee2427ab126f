"""vectrim-check.exe beside the simulated host: the sample board's make-up,
no move call and one TCloseDesign, and what it says without a library or a
design."""

import os
import shutil
from unittest import mock

import vectrim_e2e as e2e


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
            self.assertIn("  %-18s%d would move (%s), %d fixed would be passed over\n" % (choice, n - fixed, call, fixed),
                          out)
        self.assertIn("  All Items         %d would go to the general move (TMoveItem)" % len(selected), out)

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
        self.assertEqual(lines[-3:], [
            "Without it Vectrim says \"Communication with PCAD PCB cannot be established!\" and ends.",
            "Put Vectrim.exe (and this tool) into the folder that holds the editor's Dbx32.dll, or start them in "
            "that folder.",
            ""], out)
        folders = lines[3:-3]
        self.assertTrue(all(f.startswith("  ") and f.strip() == f[2:] and f.strip() for f in folders), out)
        folders = [f[2:] for f in folders]
        here = e2e.to_windows_path(bare).lower()
        # The program's folder, the system folder, the 16-bit system folder,
        # the Windows folder, the current folder, then PATH.
        self.assertEqual(folders[0].lower(), here)
        self.assertEqual(folders[2].lower(), folders[3].lower() + "\\system", out)
        self.assertEqual(folders[4].lower(), here)
        self.assertEqual(folders[5:7], ["C:\\Path One", "D:\\two"], out)
        self.assertNotIn("TOpenDesign", out)


if __name__ == "__main__":
    e2e.main()
