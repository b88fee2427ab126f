"""Moves that are partly refused, on the sample board: fixed items and the
workspace edge."""

import vectrim_e2e as e2e
from vectrim_e2e import (IDC_ALL_ITEMS, IDC_COMPONENTS, IDC_LINES_WIRES, IDC_MILS, IDC_TO_X,
                         IDC_VIAS, DBU_PER_MIL, COMPONENT_OUTSIDE_TEXT, FIXED_ITEMS_TEXT,
                         ITEM_OUTSIDE_TEXT, LINE_OUTSIDE_TEXT, VIA_OUTSIDE_TEXT)


class RefusalTest(e2e.VectrimTestCase):

    def test_fixed_items(self):
        run = self.started()
        run.click_control(IDC_LINES_WIRES)
        run.click_control(IDC_VIAS)
        self.assertEqual(run.checked(), {IDC_MILS, IDC_COMPONENTS, IDC_LINES_WIRES, IDC_VIAS})
        run.set_coordinates(("0", "0"), ("100", "50"))
        dx, dy = 100 * DBU_PER_MIL, 50 * DBU_PER_MIL

        # All three kinds: the fixed R1 and V2 stay, the text TITLE is no kind
        # of these; one message for both fixed items, at the end.
        before = run.read_design()
        self.press_and_answer(run, FIXED_ITEMS_TEXT, answer="click")
        self.assertMovedExactly(before, run.read_design(), {"U1", "C1", "T1", "T2", "V1", "J1", "V3"}, dx, dy)

        # All Items moves the fixed ones too, without a message.
        run.click_control(IDC_ALL_ITEMS)
        run.set_coordinates(("0", "0"), ("10", "10"))
        before = run.read_design()
        self.press_and_answer(run)
        self.assertMovedExactly(before, run.read_design(), {i.name for i in before.selected()},
                                10 * DBU_PER_MIL, 10 * DBU_PER_MIL)

    def test_workspace_edge(self):
        run = self.started()
        shift = 200 * DBU_PER_MIL  # J1 lies 150 mil from the right edge

        # Components: U1 and C1 move, R1 is fixed, J1 would leave the board:
        # the pass stops there, earlier moves stay, only the refusal is told.
        run.set_coordinates(("0", "0"), ("200", "0"))
        before = run.read_design()
        calls = self.press_and_answer(run, COMPONENT_OUTSIDE_TEXT, answer="click")
        self.assertMovedExactly(before, run.read_design(), {"U1", "C1"}, shift, 0)
        moves = [c for c in calls if c.op.startswith("TMove")]
        self.assertEqual([c.status == 0 for c in moves], [True, True, False])
        self.assertEqual(calls[-1].op, "TCloseDesign")
        self.assertNotIn("TGetNextSelectedItem", [c.op for c in calls[calls.index(moves[-1]):]])

        # Lines/Wires and Vias: 600 mil takes T1 and V1 over the edge; each is
        # the first of its kind, so nothing moves.
        for button, message in ((IDC_LINES_WIRES, LINE_OUTSIDE_TEXT), (IDC_VIAS, VIA_OUTSIDE_TEXT)):
            with self.subTest(message):
                for other in (IDC_COMPONENTS, IDC_LINES_WIRES, IDC_VIAS):
                    if other in run.checked():
                        run.click_control(other)
                run.click_control(button)
                self.assertEqual(run.checked(), {IDC_MILS, button})
                run.type_into(IDC_TO_X, "600")
                before = run.read_design()
                self.press_and_answer(run, message, answer="click")
                self.assertMovedExactly(before, run.read_design(), set(), 0, 0)

        # All Items: every selected item up to J1 moves, fixed ones included;
        # V3, after J1, does not.
        run.click_control(IDC_ALL_ITEMS)
        run.type_into(IDC_TO_X, "200")
        before = run.read_design()
        self.press_and_answer(run, ITEM_OUTSIDE_TEXT, answer="click")
        self.assertMovedExactly(before, run.read_design(),
                                {"U1", "R1", "C1", "T1", "T2", "V1", "V2", "TITLE"}, shift, 0)


if __name__ == "__main__":
    e2e.main()
