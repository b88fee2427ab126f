"""A Move pass that takes seconds: a slow simulated host (a delay in every
call), and one that dispatches the program's messages inside its move calls.
During the pass the dialog stays painted, a Move asked for meanwhile starts
no second pass, a close waits until the pass has ended, and the pointer over
the dialog shows the wait cursor."""

import os
import time

import vectrim_e2e as e2e
from vectrim_e2e import IDC_FROM_X, IDC_MM, IDC_MOVE, IDC_TO_X, DBU_PER_MIL

# The simulated host's settings (sim/README.md).
CALL_DELAY = "VECTRIM_SIM_CALL_DELAY_MS"
DISPATCH = "VECTRIM_SIM_DISPATCH_MS"


def write_components(path, count):
    """A board of count selected, movable components in a grid."""
    items = [("component", "C%d" % i, [(1000000 + (i % 20) * 100000, 1000000 + (i // 20) * 100000)], 0, 1)
             for i in range(count)]
    e2e.write_design(path, (0, 0, 100000000, 100000000), items)


class BusyTest(e2e.VectrimTestCase):

    def slow_run(self, count, **settings):
        """Vectrim on a board of count components, To X set to 1 mil, with the
        host's settings; returns the run and the design before the pass."""
        run = self.vectrim()
        write_components(run.design, count)
        run.start(**settings)
        run.wait_dialog()
        run.type_into(IDC_TO_X, "1")
        return run, run.read_design()

    def start_pass(self, run):
        """Clicks Move and waits until the pass has begun its walk. Returns
        the Move button's middle, for clicks during the pass (asking the
        dialog for its controls then would take long: it answers other
        programs only between two bridge calls)."""
        move = e2e.centre(run.control(IDC_MOVE)["rect"])
        run.move()
        e2e.wait_until(lambda: "TGetFirstSelectedItem" in run.journal_names(), 10, what="the pass to begin")
        return move

    def pass_running(self, run):
        return run.journal_names().count("TCloseDesign") < 2

    def wait_later_input_handled(self, run):
        """Clicks MM and waits until the dialog shows its zero texts: the
        input that was queued before the click, such as a Move that would
        start a second pass, has been handled by then."""
        run.click_control(IDC_MM)
        e2e.wait_until(lambda: run.texts() == ("0000.000",) * 4, 10, what="the click on MM to be handled")

    def assertOnePass(self, run, before, count):
        """After start-up's connection check, exactly one pass, which moved
        every component once by 1 mil, and no message."""
        names = run.journal_names()
        self.assertEqual(names.count("TOpenDesign"), 2, "the connection check and one pass")
        self.assertEqual(names.count("TCloseDesign"), 2)
        self.assertEqual(names.count("TMoveComponent"), count)
        self.assertEqual(names[-1], "TCloseDesign")
        self.assertMovedExactly(before, run.read_design(), set(before.items), DBU_PER_MIL, 0)

    def test_move_asked_for_during_a_pass_starts_no_second_pass(self):
        count = 300
        run, before = self.slow_run(count, **{CALL_DELAY: 5})
        move = self.start_pass(run)
        # A click on Move and an Enter (Move is the default button) while the
        # pass runs; they wait in the queue until it ends.
        e2e.click_at(*move)
        e2e.key("Return")
        self.assertTrue(self.pass_running(run), "the pass outlasts the input")
        run.wait_closes(2, timeout=60)
        self.wait_later_input_handled(run)
        self.assertOnePass(run, before, count)
        self.assertEqual(run.message_boxes(), [])
        self.assertTrue(run.running())

    def test_dialog_covered_during_a_pass_is_painted_again(self):
        count = 400
        run, before = self.slow_run(count, **{CALL_DELAY: 5})
        rect = run.dialog()["rect"]
        folder = self.new_folder()
        shot = lambda name: self.screen(rect, os.path.join(folder, name))
        self.start_pass(run)
        time.sleep(0.5)
        shown = shot("shown.png")
        self.assertTrue(self.probe.cmd("cover", *rect)[0] == 0)
        covered = shot("covered.png")
        self.assertTrue(self.probe.cmd("uncover")[0] == 0)
        self.assertTrue(covered != shown, "the cover hid the dialog")
        # Uncovered, the dialog is drawn again while the pass still runs: the
        # wait ends when the screen shows it as before, or when the pass has
        # ended, which fails.
        e2e.wait_until(lambda: shot("uncovered.png") == shown or not self.pass_running(run), 60,
                       interval=0.05, what="the dialog to be painted again or the pass to end")
        self.assertTrue(self.pass_running(run), "the dialog was painted again while the pass ran")
        run.wait_closes(2, timeout=60)
        self.assertOnePass(run, before, count)

    def screen(self, rect, path):
        self.assertTrue(e2e.save_screen_png(rect, path))
        with open(path, "rb") as f:
            return f.read()

    def test_close_during_a_pass_waits_for_its_end(self):
        count = 200
        closes = [
            ("the close box", lambda close_box: e2e.click_at(*close_box)),
            ("Esc", lambda _: e2e.key("Escape")),
            ("Alt+F4", lambda _: e2e.key("alt+F4")),
        ]
        for name, close in closes:
            with self.subTest(name):
                run, before = self.slow_run(count, **{CALL_DELAY: 5})
                close_box = run.close_box_point()
                self.start_pass(run)
                close(close_box)
                time.sleep(0.3)
                self.assertTrue(self.pass_running(run))
                self.assertTrue(run.running(), "the program waits for the pass")
                self.assertEqual(run.wait_exit(timeout=60), 0)
                self.assertOnePass(run, before, count)

    def test_host_dispatching_messages_in_its_calls(self):
        count = 12
        run, before = self.slow_run(count, **{DISPATCH: 250})
        edit = e2e.centre(run.control(IDC_FROM_X)["rect"])
        move = self.start_pass(run)
        # The pointer over the dialog (over an edit, whose own cursor is the
        # I-beam) while the host dispatches, then a click on Move.
        for step in range(6):
            e2e.xdotool("mousemove", edit[0] + step * 3, edit[1])
            time.sleep(0.15)
        e2e.click_at(*move)
        time.sleep(0.5)
        self.assertTrue(self.pass_running(run))
        run.wait_closes(2, timeout=60)
        self.wait_later_input_handled(run)
        self.assertOnePass(run, before, count)
        dispatches = [line.split() for line in run.journal_lines() if line.startswith("dispatch ")]
        self.assertEqual(len(dispatches), count)
        fields = [dict(f.split("=", 1) for f in d[2:]) for d in dispatches]
        self.assertTrue(any(int(f["mouse"]) > 0 for f in fields), "the host dispatched mouse input")
        self.assertEqual([f["cursor"] for f in fields], ["wait"] * count)
        self.assertEqual(run.message_boxes(), [])


if __name__ == "__main__":
    e2e.main()
