"""Start-up and closing of Vectrim.exe: the dialog's first state, the About
box, the connection error at start, and the ways a user closes the dialog."""

import vectrim_e2e as e2e
from vectrim_e2e import (IDC_ALL_ITEMS, IDC_COMPONENTS, IDC_LINES_WIRES, IDC_MILS, IDC_MM,
                         IDC_VIAS, COORDINATE_EDITS, CONNECTION_CAPTION, CONNECTION_TEXT, TEXT_LIMIT)

ES_RIGHT = 0x2


class StartupTest(e2e.VectrimTestCase):

    def test_first_state_about_box_and_escape(self):
        run = self.started()
        dlg = run.dialog()
        controls = run.controls()

        # MILS and Components checked, every other unit and kind clear.
        self.assertEqual(run.checked(), {IDC_MILS, IDC_COMPONENTS})
        for control_id in (IDC_MM, IDC_LINES_WIRES, IDC_VIAS, IDC_ALL_ITEMS):
            self.assertFalse(controls[control_id]["checked"], control_id)
        # "00000.0" in all four edits, right-aligned, limited to 8 characters.
        for control_id in COORDINATE_EDITS:
            edit = controls[control_id]
            self.assertEqual(edit["text"], "00000.0", control_id)
            self.assertTrue(edit["style"] & ES_RIGHT, control_id)
            self.assertEqual(edit["limit"], TEXT_LIMIT, control_id)
        self.assertEqual(run.message_boxes(), [])
        # No kept rectangle: the dialog is centred on the 1280 x 1024 screen.
        left, top, right, bottom = dlg["rect"]
        self.assertLessEqual(abs((left + right) // 2 - 640), 1, dlg["rect"])
        self.assertLessEqual(abs((top + bottom) // 2 - 512), 1, dlg["rect"])
        # The connection check: one open and one close, nothing else.
        self.assertEqual(run.journal_names(), ["TOpenDesign", "TCloseDesign"])

        # The system menu (Alt+Space) ends with "About Vectrim": Up from the
        # first entry wraps round to it.
        about = run.open_about()
        self.assertIsNotNone(about, "the About box opens from the system menu")
        self.assertEqual(about["owner"], dlg["hwnd"])
        # Centred over the main dialog.
        self.assertLessEqual(abs(e2e.centre(about["rect"])[0] - e2e.centre(dlg["rect"])[0]), 1)
        self.assertLessEqual(abs(e2e.centre(about["rect"])[1] - e2e.centre(dlg["rect"])[1]), 1)
        self.assertFalse(run.dialog()["enabled"], "the main dialog is disabled under the About box")
        e2e.key("Return")
        self.assertTrue(self.probe.wait_gone("About Vectrim", 10000))
        self.assertTrue(run.dialog()["enabled"])

        journal = run.journal_lines()
        run.focus()
        e2e.key("Escape")
        run.wait_exit()
        self.assertEqual(run.journal_lines(), journal, "closing makes no bridge call")

    def test_close_box_and_alt_f4_end_the_program(self):
        def close_box(run):
            e2e.click_at(*run.close_box_point())

        def alt_f4(run):
            e2e.key("alt+F4")

        for name, close in (("close box", close_box), ("Alt+F4", alt_f4)):
            with self.subTest(name):
                run = self.started()
                journal = run.journal_lines()
                close(run)
                run.wait_exit()
                self.assertEqual(run.journal_lines(), journal, "closing makes no bridge call")
                self.assertEqual(self.probe.windows(), [])

    def assertConnectionError(self, run):
        box = run.wait_message()
        self.assertMessage(box, CONNECTION_TEXT, caption=CONNECTION_CAPTION, icon="hand")
        # The box is the only window the user sees: the dialog is still hidden
        # and there is no loader error or any other window.
        self.assertEqual([w["hwnd"] for w in self.probe.windows()], [box["hwnd"]])
        self.assertFalse(self.probe.dialog()["visible"])
        return box

    def test_connection_error_without_design(self):
        run = self.vectrim(design=None).start()
        box = self.assertConnectionError(run)
        run.answer_with_return(box)
        run.wait_exit()
        calls = run.journal_calls()
        self.assertEqual([c.op for c in calls], ["TOpenDesign", "TCloseDesign"])
        self.assertNotEqual(calls[0].status, 0)

    def test_connection_error_without_dll(self):
        run = self.vectrim(with_dll=False).start()
        box = self.assertConnectionError(run)
        run.answer_with_click(box)
        run.wait_exit()
        self.assertEqual(run.journal_lines(), [])


if __name__ == "__main__":
    e2e.main()
