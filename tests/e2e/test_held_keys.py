"""Keys held down and quick clicks on Move in the built program, with real X
input: a held Enter or Alt+M moves once, however long the keyboard repeats
it; a new press moves again, and a double click on Move is two clicks.

Under Xvfb a key held with `xdotool keydown` repeats, as a keyboard does
(Enter held for 1.5 s reaches Wine as about 25 key-downs). The passes are
counted in the simulated host's journal, each opening the design once, and
in the tracks' place on the board.
"""

import subprocess
import time

import vectrim_e2e as e2e
from vectrim_e2e import IDC_COMPONENTS, IDC_LINES_WIRES, IDC_MOVE, IDC_VIAS, DBU_PER_MIL, FIXED_ITEMS_TEXT

# How long a key is held: long enough for the keyboard to repeat it many
# times (the repeat starts after about 0.6 s under Xvfb).
HOLD_SECONDS = 1.5


def hold(keys):
    """Holds keys down (xdotool's names, "Return", "alt+m"), then lets go."""
    e2e.xdotool("keydown", keys)
    time.sleep(HOLD_SECONDS)
    e2e.xdotool("keyup", keys)


class HeldKeyTest(e2e.VectrimTestCase):

    def lines_by_10_mil(self):
        """A started Vectrim that moves the selected tracks 10 mil along x
        for each pass; returns it and the board before."""
        run = self.started()
        run.click_control(IDC_COMPONENTS)
        run.click_control(IDC_LINES_WIRES)
        run.set_coordinates((0, 0), (10, 0))
        run.focus()
        return run, run.read_design()

    def passes(self, run):
        # The connection check at start is the first open.
        return run.journal_names().count("TOpenDesign") - 1

    def assertPasses(self, run, before, count):
        """Exactly count passes, each moving the tracks by 10 mil."""
        self.assertEqual(self.passes(run), count)
        tracks = {i.name for i in before.selected("line")}
        self.assertMovedExactly(before, run.read_design(), tracks, count * 10 * DBU_PER_MIL, 0)
        self.assertEqual(run.message_boxes(), [])

    def test_held_enter_or_alt_m_moves_once_and_a_new_press_moves_again(self):
        for name, keys in (("Enter", "Return"), ("Alt+M", "alt+m")):
            with self.subTest(name):
                run, before = self.lines_by_10_mil()
                hold(keys)
                run.wait_closes(2)
                # A press after the release: its pass comes after whatever
                # the held key left queued, which would have run first.
                e2e.key(keys)
                run.wait_closes(3)
                self.assertPasses(run, before, 2)
                e2e.key("Escape")
                run.wait_exit()

    def test_enter_held_to_close_the_about_box_moves_nothing(self):
        # The press closes the About box; the repeats that follow reach the
        # main dialog, where they press nothing.
        run, before = self.lines_by_10_mil()
        self.assertIsNotNone(run.open_about(), "the About box opens")
        hold("Return")
        self.assertTrue(self.probe.wait_gone("About Vectrim", 10000))
        # A Move by a click: it runs after whatever the held key left queued.
        run.move()
        run.wait_closes(2)
        self.assertPasses(run, before, 1)

    def test_enter_held_leaves_the_message_of_its_move_open(self):
        # Vias only: the pass ends with the fixed via's message. The box
        # opens while the key is still down; the repeats that follow, also
        # those queued after the release, must not close it unread.
        run = self.started()
        run.click_control(IDC_COMPONENTS)
        run.click_control(IDC_VIAS)
        run.set_coordinates((0, 0), (10, 0))
        run.focus()
        hold("Return")
        run.wait_closes(2)
        box = run.wait_message()
        self.assertMessage(box, FIXED_ITEMS_TEXT)
        time.sleep(0.5)
        self.assertEqual([b["text"] for b in run.message_boxes()], [FIXED_ITEMS_TEXT], "the box is still open")
        # A new press closes it; nothing more moves.
        run.answer_with_return(box)
        self.assertEqual(self.passes(run), 1)
        self.assertEqual(run.message_boxes(), [])

    def test_double_click_on_move_moves_twice(self):
        # The second click comes once the first pass has ended (a click
        # during a pass is dropped), however long a busy machine takes for
        # it: the double-click time of this test's own prefix is 10 s, which
        # Wine reads as the program starts (500 ms otherwise).
        subprocess.run(e2e.wine_command() + ["reg", "add", r"HKCU\Control Panel\Mouse", "/v", "DoubleClickSpeed",
                                             "/d", "10000", "/f"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=120)
        run, before = self.lines_by_10_mil()
        e2e.park_pointer()
        time.sleep(0.05)
        e2e.xdotool("mousemove", *e2e.centre(run.control(IDC_MOVE)["rect"]))
        time.sleep(0.1)
        e2e.xdotool("click", 1)
        run.wait_closes(2)
        e2e.xdotool("click", 1)
        run.wait_closes(3)
        self.assertPasses(run, before, 2)


if __name__ == "__main__":
    e2e.main()
