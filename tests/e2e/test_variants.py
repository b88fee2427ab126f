"""Vectrim.exe and vectrim-check.exe with the simulated host's Dbx32.dll
built in the ways other compilers and settings build it: stdcall or cdecl,
plain or decorated export names, and libraries that each lack one of the
operations of dbx/DbxOperationList.h."""

import os
import sys

import vectrim_e2e as e2e
from vectrim_e2e import (DBU_PER_MIL, IDC_TO_X, IDC_TO_Y, CONNECTION_CAPTION, CONNECTION_TEXT,
                         FIXED_ITEMS_TEXT)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import operation_list  # noqa: E402

OPERATIONS = operation_list.operations()
CALLED_BY_CHECK = ("TOpenDesign", "TCloseDesign", "TGetFirstSelectedItem", "TGetNextSelectedItem")

# Build folder, export name of each operation, calling convention.
VARIANTS = (
    ("stdcall-plain", "{name}", "stdcall"),
    ("stdcall-underscore-at", "_{name}@{bytes}", "stdcall"),
    ("stdcall-at", "{name}@{bytes}", "stdcall"),
    ("stdcall-underscore", "_{name}", "stdcall"),
    ("cdecl-plain", "{name}", "cdecl"),
    ("cdecl-underscore", "_{name}", "cdecl"),
)


class HostBuildTest(e2e.VectrimTestCase):

    def check_build(self, variant, form, convention):
        """The build starts, moves and is reported by the check tool."""
        run = self.started(dll=e2e.host_variant(variant))
        self.assertEqual(run.journal_names(), ["TOpenDesign", "TCloseDesign"])

        # One Move pass, Components (the default) by +100, +50 mil:
        # U1, C1 and J1 move, the fixed R1 is passed over and reported.
        before = run.read_design()
        run.type_into(IDC_TO_X, "100")
        run.type_into(IDC_TO_Y, "50")
        self.press_and_answer(run, FIXED_ITEMS_TEXT)
        self.assertMovedExactly(before, run.read_design(), {"U1", "C1", "J1"},
                                100 * DBU_PER_MIL, 50 * DBU_PER_MIL)
        names = run.journal_names()
        self.assertEqual(names.count("TMoveComponent"), 3)
        self.assertEqual(names[-1], "TCloseDesign")
        run.focus()
        e2e.key("Escape")
        self.assertEqual(run.wait_exit(), 0, "a clean exit after the calls")

        # The check tool finds the same library and tells its build.
        status, out = e2e.run_check(run.folder, design=run.design)
        self.assertEqual(status, 0, out)
        rows = {line.split()[0]: line.split(None, 2)[1:] for line in out.splitlines()
                if line.startswith("  T")}
        for name, size in OPERATIONS:
            seen = convention if name in CALLED_BY_CHECK else "not called (no moves here)"
            self.assertEqual(rows.get(name), [form.format(name=name, bytes=size), seen], out)

    def test_library_lacking_an_operation_gives_the_connection_error(self):
        # A build without each of the operations in turn: the binding must judge
        # every operation, not the last one found or tried.
        for missing, _ in OPERATIONS:
            with self.subTest(missing):
                run = self.vectrim(dll=e2e.host_variant("no-" + missing)).start()
                try:
                    box = run.wait_message()
                    self.assertMessage(box, CONNECTION_TEXT, caption=CONNECTION_CAPTION, icon="hand")
                    # Only the box is on screen: the dialog is still hidden.
                    self.assertEqual([w["hwnd"] for w in self.probe.windows()], [box["hwnd"]])
                    self.assertFalse(self.probe.dialog()["visible"])
                    run.answer_with_return(box)
                    run.wait_exit()
                    self.assertEqual(run.journal_lines(), [], "no call reaches an incomplete library")

                    status, out = e2e.run_check(run.folder, design=run.design, journal=run.journal)
                    self.assertEqual(status, 3, out)
                    # A row too long for the window goes on under its second
                    # column.
                    rows = out.replace("\n" + " " * 25, " ")
                    for name, bytes_ in OPERATIONS:
                        if name == missing:
                            row = "NOT FOUND (looked for {0}, _{0}@{1}, {0}@{1}, _{0})\n".format(name, bytes_)
                        else:
                            row = "%-26snot called" % name
                        self.assertIn("\n  %-23s%s" % (name, row), rows)
                    # The report ends there: no design is looked at.
                    self.assertTrue(" ".join(out.split()).endswith(
                        " This Dbx32.dll lacks %s: Vectrim cannot use it, says \"%s\" and ends."
                        % (missing, CONNECTION_TEXT.replace("\n", " "))), out)
                    self.assertEqual(run.journal_lines(), [])
                finally:
                    # A run gone wrong leaves no window to the next one.
                    run.kill()
                    e2e.wait_until(lambda: not self.probe.windows(), 10, what="all windows to close")


# One case for each build, test_build_FOLDER (dashes as underscores), so that
# the builds run side by side.
def _build_case(variant, form, convention):
    def case(self):
        self.check_build(variant, form, convention)
    case.__doc__ = "The %s build starts, moves and is reported." % variant
    return case


for _variant in VARIANTS:
    setattr(HostBuildTest, "test_build_" + _variant[0].replace("-", "_"), _build_case(*_variant))


if __name__ == "__main__":
    e2e.main()
