"""The dialog's place kept in Posvek.ini, in the current directory, across two
starts of the program."""

import os
import time

import vectrim_e2e as e2e


def posvek_bytes(rect):
    return ("[position]\r\n" + "".join("%d\r\n" % v for v in rect)).encode("ascii")


class PositionTest(e2e.VectrimTestCase):

    def test_dragged_dialog_reopens_where_it_was_left(self):
        folder = self.new_folder()
        run = self.started(folder)
        centred = tuple(run.dialog()["rect"])
        # The centring after initialisation is the second move of the window,
        # so the file holds the centred rectangle already.
        with open(run.posvek, "rb") as f:
            self.assertEqual(f.read(), posvek_bytes(centred))

        # Drag the dialog by its caption, up and to the left.
        start = run.caption_point()
        e2e.drag(start, (start[0] - 300, start[1] - 250))
        e2e.wait_until(lambda: tuple(run.dialog()["rect"]) != centred, 10, what="the dialog to move")
        time.sleep(0.3)
        moved = tuple(run.dialog()["rect"])
        self.assertEqual((moved[0] - centred[0], moved[1] - centred[1]), (-300, -250))
        self.assertEqual((moved[2] - moved[0], moved[3] - moved[1]),
                         (centred[2] - centred[0], centred[3] - centred[1]), "same size")
        with open(run.posvek, "rb") as f:
            self.assertEqual(f.read(), posvek_bytes(moved))
        # Nothing is written at exit, not even the same rectangle: the file,
        # rewritten with LF line ends (which the start-up reads alike), keeps
        # those bytes through the end of the program.
        kept_with_lf = posvek_bytes(moved).replace(b"\r\n", b"\n")
        with open(run.posvek, "wb") as f:
            f.write(kept_with_lf)
        e2e.key("Escape")
        run.wait_exit()
        with open(run.posvek, "rb") as f:
            self.assertEqual(f.read(), kept_with_lf, "written at exit")

        # The second start in the same folder opens at the kept rectangle, not
        # centred, and the placement's move writes that rectangle again.
        again = self.started(folder)
        self.assertEqual(tuple(again.dialog()["rect"]), moved)
        with open(again.posvek, "rb") as f:
            self.assertEqual(f.read(), posvek_bytes(moved))
        e2e.key("Escape")
        again.wait_exit()
        self.assertEqual(sorted(os.listdir(folder)),
                         sorted(["Vectrim.exe", "Dbx32.dll", "board.design", "journal.txt", "Posvek.ini"]))


if __name__ == "__main__":
    e2e.main()
