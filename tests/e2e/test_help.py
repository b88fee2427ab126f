"""F1 in the built program, with the real Help engine: WinHelpA in the main
dialog and in the About box, and the dialog afterwards.

The program ships no help file, so the engine cannot show a topic. Under
Wine 8, WinHelpA starts Wine's help viewer, which asks in a box of its own
("ERROR", Yes and No) whether to look for the missing Vectrim.HLP; the
program waits in the call until that box is closed. Where the engine reports
failure instead, the program says "Failed to launch help." Either way the
dialog takes input again afterwards.
"""

import os
import time

import vectrim_e2e as e2e
from vectrim_e2e import IDC_FROM_X, IDC_LINES_WIRES, IDC_COMPONENTS

HELP_FAILED_TEXT = e2e.framework_message("AFX_IDP_FAILED_TO_LAUNCH_HELP")

# The buttons a box of the help viewer may close with, in the order tried:
# No (do not look for the file), OK, Cancel.
VIEWER_CLOSE_BUTTONS = (7, 1, 2)


class HelpTest(e2e.VectrimTestCase):

    def help_boxes(self):
        """The visible message boxes but the About box (which the probe's
        list takes for one: it has an unnamed static of the same id)."""
        return [b for b in self.probe.message_boxes() if b["title"] != "About Vectrim"]

    def answer_help(self, run):
        """Waits for what F1 shows, checks it and closes it with a real click
        or key: the help viewer's box, which names the program's help file,
        or the framework's message."""
        def painted():
            boxes = self.help_boxes()
            return boxes[0] if boxes and boxes[0]["active"] and boxes[0]["icon_kind"] != "unknown" else None
        box = e2e.wait_until(painted, 15, what="the help viewer's box or the framework's message")
        if box["text"] == HELP_FAILED_TEXT:
            self.assertMessage(box, HELP_FAILED_TEXT, caption="Vectrim")
            run.answer_with_return(box)
            return
        self.assertNotEqual(box["pid"], run.dialog()["pid"], "a box of the help viewer: %r" % box)
        help_file = e2e.to_windows_path(os.path.join(run.folder, "Vectrim.HLP"))
        self.assertIn(help_file.lower(), box["text"].lower(), "the viewer looks for the program's help file")
        buttons = {b["id"]: b for b in box["buttons"]}
        close = [buttons[i] for i in VIEWER_CLOSE_BUTTONS if i in buttons]
        self.assertTrue(close, box)
        e2e.click_at(*e2e.centre(close[0]["rect"]))
        e2e.wait_until(lambda: not self.help_boxes(), 15, what="the help viewer's box to close")

    def assertMoves(self, run):
        """A Lines/Wires move of 10 mil along x runs one pass and moves the
        selected tracks: the dialog answers. It starts with a click into the
        dialog, as a user gives it back the focus that the help viewer had
        (without a window manager, X keeps its focus where the viewer's box
        left it, and a windowfocus there changes nothing)."""
        e2e.click_at(*e2e.centre(run.control(IDC_FROM_X)["rect"]))
        e2e.wait_until(lambda: run.dialog()["active"], 10, interval=0.02, what="the dialog to be active")
        if run.control(IDC_COMPONENTS)["checked"]:
            run.click_control(IDC_COMPONENTS)
        if not run.control(IDC_LINES_WIRES)["checked"]:
            run.click_control(IDC_LINES_WIRES)
        run.set_coordinates((0, 0), (10, 0))
        before = run.read_design()
        tracks = {i.name for i in before.selected("line")}
        calls = self.press_and_answer(run)
        self.assertEqual([c.op for c in calls].count("TMoveLine"), len(tracks), calls)
        self.assertMovedExactly(before, run.read_design(), tracks, 10 * e2e.DBU_PER_MIL, 0)

    def test_f1_asks_the_help_engine_in_both_dialogs_which_answer_after(self):
        run = self.started()
        # The focus in From X, as after a click there.
        e2e.click_at(*e2e.centre(run.control(IDC_FROM_X)["rect"]))
        time.sleep(0.3)
        e2e.key("F1")
        self.answer_help(run)
        self.assertEqual(run.journal_names(), ["TOpenDesign", "TCloseDesign"], "help makes no bridge call")
        self.assertMoves(run)

        # The About box, from the system menu; F1 there, then Enter closes it.
        run.focus()
        about = run.open_about()
        self.assertIsNotNone(about, "the About box opens from the system menu")
        e2e.key("F1")
        self.answer_help(run)
        # A click on its caption gives it back the focus; Enter is OK.
        left, top, right, _ = about["rect"]
        e2e.click_at((left + right) // 2, top + 8)
        e2e.wait_until(lambda: any(b["title"] == "About Vectrim" and b["active"] for b in self.probe.message_boxes()),
                       10, interval=0.02, what="the About box to be active")
        e2e.key("Return")
        self.assertTrue(self.probe.wait_gone("About Vectrim", 10000), "the About box answers Enter")
        self.assertMoves(run)

    def test_f1_with_shift_ctrl_or_alt_does_nothing(self):
        run = self.started()
        e2e.click_at(*e2e.centre(run.control(IDC_FROM_X)["rect"]))
        time.sleep(0.3)
        # The program waits in the Help engine's call while its box is open,
        # so a help request made by any of these keys would hold up the Move
        # that follows them in the input: it runs only when none was made.
        e2e.key("shift+F1", "ctrl+F1", "alt+F1")
        self.assertMoves(run)
        self.assertEqual(self.probe.message_boxes(), [])
        self.assertEqual([w["hwnd"] for w in self.probe.windows()], [run.dialog()["hwnd"]])


if __name__ == "__main__":
    e2e.main()
