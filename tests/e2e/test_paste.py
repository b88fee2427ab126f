"""Coordinates pasted with Ctrl+V, as a user copies them from elsewhere: the
edit takes the first line of the text and no more than it shows, as it does
typed text, and a Move reads what it shows by the usual rules (leading
blanks skipped)."""

import vectrim_e2e as e2e
from vectrim_e2e import DBU_PER_MIL, FIXED_ITEMS_TEXT, IDC_FROM_X, IDC_FROM_Y, IDC_TO_X, IDC_TO_Y


class PasteTest(e2e.VectrimTestCase):

    def paste_into(self, run, control_id, text, shown):
        """Puts text on the clipboard, selects the edit's text with the keys
        and pastes over it; returns once the edit shows `shown`."""
        self.assertTrue(self.probe.set_clipboard(text), "the clipboard takes the text")
        e2e.click_at(*e2e.centre(run.control(control_id)["rect"]))
        e2e.key("Home", "shift+End", "ctrl+v")
        e2e.wait_until(lambda: run.control(control_id)["text"] == shown, 10,
                       what="%r pasted into %d as %r" % (text, control_id, shown))

    def test_pasted_coordinates_move_as_typed(self):
        run = self.started()
        before = run.read_design()
        # Each text other than the field's first ("0"), so that the wait
        # sees the paste.
        self.paste_into(run, IDC_FROM_X, "10", "10")
        self.paste_into(run, IDC_FROM_Y, "10", "10")
        # Copied from a list: Wine's single-line edit takes the first line,
        # its blanks kept (what each version of Windows takes, Wine cannot
        # show).
        self.paste_into(run, IDC_TO_X, "  110\r\n200", "  110")
        self.paste_into(run, IDC_TO_Y, "60", "60")
        self.press_and_answer(run, FIXED_ITEMS_TEXT)
        self.assertMovedExactly(before, run.read_design(), {"U1", "C1", "J1"}, 100 * DBU_PER_MIL, 50 * DBU_PER_MIL)

    def test_a_long_paste_keeps_what_the_field_shows(self):
        # As typing does (test_readme: seven digits under Wine's font).
        run = self.started()
        self.paste_into(run, IDC_FROM_X, "000123456", "0001234")


if __name__ == "__main__":
    e2e.main()
