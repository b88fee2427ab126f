"""Moves of the sample board under each kind filter, in mils and in
millimetres, checked in the design file afterwards.

The sample board: selected components U1, C1, J1 and the fixed R1 (R2 is not
selected); lines T1, T2 (GND not selected); vias V1, V3 and the fixed V2; the
text TITLE; J1 lies 150 mil from the right edge."""

import vectrim_e2e as e2e
from vectrim_e2e import (IDC_ALL_ITEMS, IDC_COMPONENTS, IDC_LINES_WIRES, IDC_MILS, IDC_MM,
                         IDC_MOVE, IDC_VIAS, DBU_PER_MIL, FIXED_ITEMS_TEXT)


class MoveTest(e2e.VectrimTestCase):

    def move_and_check(self, run, press, expected_names, dx, dy, *messages):
        """Presses Move, answers the expected message (or checks there is none)
        and checks that exactly the expected items moved by (dx, dy)."""
        before = run.read_design()
        self.press_and_answer(run, *messages, press=press)
        self.assertMovedExactly(before, run.read_design(), expected_names, dx, dy)

    def test_mils_each_filter(self):
        run = self.started()
        dx, dy = 100 * DBU_PER_MIL, 50 * DBU_PER_MIL  # 254000, 127000
        self.assertEqual((dx, dy), (254000, 127000))
        run.set_coordinates(("0", "0"), ("100", "50"))

        # Components (the default): R1 is fixed and stays, and is reported.
        self.move_and_check(run, run.move, {"U1", "C1", "J1"}, dx, dy, FIXED_ITEMS_TEXT)

        # Lines/Wires only, Move by the Return key. The typed texts survive the
        # clicks on the kind buttons.
        run.click_control(IDC_COMPONENTS)
        run.click_control(IDC_LINES_WIRES)
        self.assertEqual(run.checked(), {IDC_MILS, IDC_LINES_WIRES})
        self.assertEqual(run.texts(), ("0", "0", "100", "50"))
        run.focus()
        self.move_and_check(run, lambda: e2e.key("Return"), {"T1", "T2"}, dx, dy)

        # Vias only, Move by its mnemonic Alt+M: V2 is fixed.
        run.click_control(IDC_LINES_WIRES)
        run.click_control(IDC_VIAS)
        self.assertEqual(run.checked(), {IDC_MILS, IDC_VIAS})
        self.move_and_check(run, lambda: e2e.key("alt+m"), {"V1", "V3"}, dx, dy, FIXED_ITEMS_TEXT)

        # All Items: every selected item, fixed ones and the text included.
        run.click_control(IDC_ALL_ITEMS)
        self.assertEqual(run.checked(), {IDC_MILS, IDC_ALL_ITEMS})
        run.set_coordinates(("0", "0"), ("10", "-20"))
        selected = {i.name for i in run.read_design().selected()}
        self.assertEqual(selected, {"U1", "R1", "C1", "T1", "T2", "V1", "V2", "TITLE", "J1", "V3"})
        self.move_and_check(run, run.move, selected, 10 * DBU_PER_MIL, -20 * DBU_PER_MIL)
        self.assertEqual(run.dialog()["focus"], IDC_MOVE)

    def test_millimetres(self):
        run = self.started()
        run.click_control(IDC_MM)
        self.assertEqual(run.checked(), {IDC_MM, IDC_COMPONENTS})
        self.assertEqual(run.texts(), ("0000.000",) * 4)

        run.click_control(IDC_ALL_ITEMS)
        run.set_coordinates(("0.5", "2"), ("2", "1.75"))
        dx, dy = 150000, -25000  # 1.5 mm and -0.25 mm
        selected = {i.name for i in run.read_design().selected()}
        self.move_and_check(run, run.move, selected, dx, dy)

        # A unit click replaces whatever was typed with that unit's zero text,
        # also a click on the unit already chosen.
        run.click_control(IDC_MM)
        self.assertEqual(run.texts(), ("0000.000",) * 4)
        run.click_control(IDC_MILS)
        self.assertEqual(run.checked(), {IDC_MILS, IDC_ALL_ITEMS})
        self.assertEqual(run.texts(), ("00000.0",) * 4)


if __name__ == "__main__":
    e2e.main()
