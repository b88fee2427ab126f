"""The claims of the zip's README.txt (package/README-Windows.txt) that the
programs can show, checked against them: vectrim-check's exit codes, each
in the case it names; the connection error at a Move after the editor has
closed the design; a coordinate field that takes no more than it shows."""

import os
import re

import vectrim_e2e as e2e
from vectrim_e2e import CONNECTION_CAPTION, CONNECTION_TEXT, IDC_FROM_X

README = os.path.join(e2e.SOURCE_ROOT, "package", "README-Windows.txt")
# An exit code's line in the README and in the tool's usage text: two spaces,
# the code, two spaces, what it means (a longer meaning goes on under it).
EXIT_CODE = re.compile(r"^  (\d)  (.*(?:\n     \S.*)*)", re.MULTILINE)


def exit_codes(text):
    """{meaning: code} of the "  N  meaning" lines of a text."""
    return {" ".join(meaning.split()): int(code) for code, meaning in EXIT_CODE.findall(text)}


def readme():
    with open(README, encoding="utf-8") as f:
        return f.read()


class ReadmeTest(e2e.VectrimTestCase):

    def test_exit_codes_are_the_tools(self):
        # The README lists the codes as the tool's usage text does.
        listed = exit_codes(readme())
        status, usage, _ = e2e.run_check_tool(self.new_folder(), "/?")
        usage = usage.decode("latin-1").replace("\r\n", "\n")
        self.assertEqual(status, 0, usage)
        self.assertEqual(listed, exit_codes(usage), usage)
        self.assertEqual(sorted(listed.values()), [0, 1, 2, 3], listed)

        # And the tool exits with the README's code in each case it names.
        def code(words):
            found = [c for meaning, c in listed.items() if words in meaning]
            self.assertEqual(len(found), 1, "one README line says %r: %s" % (words, listed))
            return found[0]

        attached = self.vectrim()
        status, out = e2e.run_check(attached.folder, design=attached.design)
        self.assertEqual(status, code("attached to a design"), out)
        no_design = self.vectrim(design=None)
        status, out = e2e.run_check(no_design.folder, design=no_design.design)
        self.assertEqual(status, code("no design could be attached"), out)
        status, out = e2e.run_check(self.new_folder())
        self.assertEqual(status, code("not found or could not be loaded"), out)
        status, _, _ = e2e.run_check_tool(self.new_folder(), "foo")
        self.assertEqual(status, code("unknown argument"))
        lacking = self.vectrim(dll=e2e.host_variant("no-TMoveLine"))
        status, out = e2e.run_check(lacking.folder, design=lacking.design)
        self.assertEqual(status, code("lacks one of the functions"), out)

    def test_move_after_the_editor_closed_the_design(self):
        # The editor closes the board (the simulated host's design file goes)
        # while Vectrim is open: a Move says the connection error, moves
        # nothing, and the dialog stays open; once the board is back, Move
        # moves again.
        run = self.started()
        with open(run.design, "rb") as f:
            board = f.read()
        os.remove(run.design)
        calls = self.press_and_answer(run, CONNECTION_TEXT, caption=CONNECTION_CAPTION, icon="hand")
        self.assertEqual([c.op for c in calls], ["TOpenDesign", "TCloseDesign"])
        self.assertTrue(run.running())
        self.assertTrue(run.dialog()["visible"])
        self.assertIn("the dialog stays open", " ".join(readme().split()))

        with open(run.design, "wb") as f:
            f.write(board)
        run.set_coordinates(("0", "0"), ("0", "0"))
        calls = self.press_and_answer(run, e2e.FIXED_ITEMS_TEXT)
        self.assertIn("TMoveComponent", [c.op for c in calls])

    def test_a_field_takes_no_more_than_it_shows(self):
        # Eight digits typed into From X: the edit keeps what fits its width
        # (seven under Wine's font), as the README warns; never more than 8.
        run = self.started()
        e2e.click_at(*e2e.centre(run.control(IDC_FROM_X)["rect"]))
        e2e.key("Home", "shift+End")
        e2e.type_text("000123456")
        e2e.wait_until(lambda: run.control(IDC_FROM_X)["text"].startswith("000123"), 10, what="the typed digits")
        kept = run.control(IDC_FROM_X)["text"]
        self.assertTrue("000123456".startswith(kept) and 6 <= len(kept) <= 8, kept)
        self.assertEqual(kept, "0001234", "Wine's font shows seven digits in the field")
        text = " ".join(readme().split())
        self.assertIn("at most 8 characters and no more than it can show", text)
        self.assertNotIn("up to 8 characters", text)


if __name__ == "__main__":
    e2e.main()
