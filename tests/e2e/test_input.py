"""Coordinate input the move cannot take: coordinates or an offset outside
the design's range, and a coordinate text that another program made longer
than 8 characters."""

import vectrim_e2e as e2e
from vectrim_e2e import IDC_ALL_ITEMS, IDC_FROM_X, IDC_TO_X, OUT_OF_RANGE_TEXT, TOO_LONG_TEXT


class InputTest(e2e.VectrimTestCase):

    def test_out_of_range_moves_nothing(self):
        run = self.started()
        run.click_control(IDC_ALL_ITEMS)
        before = run.read_design()
        # Each coordinate is inside the range, the offset between them is not.
        run.set_coordinates(("-845466", "0"), ("845466", "0"))
        calls = self.press_and_answer(run, OUT_OF_RANGE_TEXT, answer="click")
        self.assertEqual(calls, [], "no bridge call at all")
        # A coordinate outside the range; 8 digits do not fit the edit's width
        # for typing, so the text is set from outside.
        run.type_into(IDC_FROM_X, "0")
        self.assertTrue(self.probe.set_text(IDC_TO_X, "99999999"))
        calls = self.press_and_answer(run, OUT_OF_RANGE_TEXT, answer="click")
        self.assertEqual(calls, [], "no bridge call at all")
        self.assertMovedExactly(before, run.read_design(), set(), 0, 0)
        self.assertEqual(run.journal_names(), ["TOpenDesign", "TCloseDesign"])

    def test_nine_characters_set_from_outside(self):
        run = self.started()
        before = run.read_design()
        self.assertTrue(self.probe.set_text(IDC_FROM_X, "123456789"))
        self.assertEqual(run.control(IDC_FROM_X)["text"], "123456789")
        # The read stops at the long text with the framework's message and
        # gives its edit the focus; the pass goes on with the text taken into
        # From X, and 123456789 mil is out of range. The pass's message box
        # takes the focus from that edit, whose loss of focus reads the
        # controls again and repeats the first message before the pass's own
        # appears. Every box is answered with Return; a further box within
        # 3 s of the last fails the test.
        self.press_and_answer(run, TOO_LONG_TEXT, TOO_LONG_TEXT, OUT_OF_RANGE_TEXT, more=3)
        self.assertEqual(run.journal_names(), ["TOpenDesign", "TCloseDesign"])
        self.assertMovedExactly(before, run.read_design(), set(), 0, 0)
        self.assertEqual(run.dialog()["focus"], IDC_FROM_X, "the long text's edit has the focus")
        self.assertTrue(run.running())


if __name__ == "__main__":
    e2e.main()
