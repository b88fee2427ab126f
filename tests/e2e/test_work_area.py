"""Where the dialog opens when the monitor's work area is smaller than the
monitor, as the system itself reports it (GetMonitorInfo's rcWork, through
EnumDisplayMonitors and MonitorFromWindow), not as a test's list of monitors.

Under Xvfb there is no task bar; Wine's X11 driver takes the screen's work
area from the root window's _NET_WORKAREA, as a desktop's panel sets it, and
reads it when Wine's desktop process starts. So the property is set before
the first Wine program of this file runs, by xprop, while an xprop that
watches it keeps a connection to the display open (Xvfb forgets the root
window's properties when its last client leaves). The tests run on the
session's own Xvfb display: CTest clears DISPLAY for them. Seen with Wine 8.

The work area of WorkAreaTest leaves bars of 100 pixels at the left, 60 at
the top and 40 at the bottom of the 1280 x 1024 screen; that of
SmallWorkAreaTest is 800 x 600 at the screen's top-left corner.
"""

import os
import select
import subprocess

import vectrim_e2e as e2e

WORK = (100, 60, 1280, 984)  # left, top, right, bottom


def posvek_bytes(rect):
    return ("[position]\r\n" + "".join("%d\r\n" % v for v in rect)).encode("ascii")


def root_work_area():
    """The root window's _NET_WORKAREA as xprop prints it, or None."""
    done = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True, timeout=10)
    if "(CARDINAL) = " not in done.stdout:
        return None
    return tuple(int(v) for v in done.stdout.split("=", 1)[1].split(","))


class WorkAreaCase(e2e.VectrimTestCase):
    """Sets the root window's work area to WORK (left, top, right, bottom)
    for the class's cases."""

    WORK = None

    @classmethod
    def setUpClass(cls):
        # The watcher prints the property once it has connected. Both it and
        # the property go when the class ends, also when its set-up fails.
        cls.watcher = subprocess.Popen(["xprop", "-root", "-spy", "_NET_WORKAREA"], stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL, text=True)
        cls.addClassCleanup(cls.watcher.wait)
        cls.addClassCleanup(cls.watcher.kill)
        ready, _, _ = select.select([cls.watcher.stdout], [], [], 10)
        if not ready or not cls.watcher.stdout.readline():
            raise e2e.HarnessError("xprop -spy did not connect to the display")
        left, top, right, bottom = cls.WORK
        cls.addClassCleanup(subprocess.run, ["xprop", "-root", "-remove", "_NET_WORKAREA"], check=False,
                            timeout=10)
        subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                        "%d,%d,%d,%d" % (left, top, right - left, bottom - top)], check=True, timeout=10)
        if root_work_area() != (left, top, right - left, bottom - top):
            raise e2e.HarnessError("the root window does not keep _NET_WORKAREA")
        super().setUpClass()

    def opened_at(self, kept=None):
        """Starts Vectrim in a fresh folder, with Posvek.ini holding kept if
        given; returns the dialog's rectangle and ends the program."""
        folder = self.new_folder()
        if kept is not None:
            with open(os.path.join(folder, "Posvek.ini"), "wb") as f:
                f.write(posvek_bytes(kept))
        run = self.started(folder)
        rect = tuple(run.dialog()["rect"])
        e2e.key("Escape")
        self.assertEqual(run.wait_exit(), 0)
        return rect

    def assertOpensAt(self, cases, size):
        """Each case (name, kept corner, expected corner): the dialog of this
        size kept at the corner opens at the expected one."""
        w, h = size
        for name, (x, y), expected in cases:
            with self.subTest(name):
                rect = self.opened_at((x, y, x + w, y + h))
                self.assertEqual(rect, (expected[0], expected[1], expected[0] + w, expected[1] + h))


class WorkAreaTest(WorkAreaCase):

    WORK = WORK

    def test_dialog_opens_centred_in_the_work_area_and_kept_corners_are_judged_by_it(self):
        centred = self.opened_at()
        w, h = centred[2] - centred[0], centred[3] - centred[1]
        left, top, right, bottom = WORK
        self.assertEqual(centred[:2], ((left + right) // 2 - w // 2, (top + bottom) // 2 - h // 2),
                         "centred in the work area %r (the screen is 1280 x 1024)" % (WORK,))

        # A kept corner is taken when the dialog there can be grabbed: its
        # whole height and 24 of its columns in the work area. One pixel
        # less, in a bar, on the monitor only, and it opens centred.
        self.assertOpensAt((
            ("in the top bar", (300, top - h), centred[:2]),
            ("its caption one row into the top bar", (300, top - 1), centred[:2]),
            ("its caption on the work area's first row", (300, top), (300, top)),
            ("in the left bar", (left - w, 300), centred[:2]),
            ("23 columns in the work area from the left bar", (left - w + 23, 300), centred[:2]),
            ("24 columns in the work area from the left bar", (left - w + 24, 300), (left - w + 24, 300)),
            ("24 columns in the work area at its right", (right - 24, 300), (right - 24, 300)),
            ("23 columns in the work area at its right", (right - 23, 300), centred[:2]),
            ("in the bottom bar", (300, bottom), centred[:2]),
            ("its bottom one row into the bottom bar", (300, bottom - h + 1), centred[:2]),
            ("its bottom on the work area's last row", (300, bottom - h), (300, bottom - h)),
        ), (w, h))


class SmallWorkAreaTest(WorkAreaCase):
    """An 800 x 600 work area at the screen's top-left corner, as a monitor of
    that size gives (the session's screen stays 1280 x 1024; the rule judges
    the work area). Rectangles kept on a larger or a second monitor that is
    no longer there."""

    WORK = (0, 0, 800, 600)

    def test_kept_corners_out_of_reach_on_an_800_by_600_screen_open_centred(self):
        centred = self.opened_at()
        w, h = centred[2] - centred[0], centred[3] - centred[1]
        self.assertEqual(centred[:2], (400 - w // 2, 300 - h // 2))
        self.assertOpensAt((
            ("a 5 x 5 corner on the screen", (795, 595), centred[:2]),
            ("only its bottom rows on the screen, the caption above it", (200, 37 - h), centred[:2]),
            ("the caption one row above the screen", (200, -1), centred[:2]),
            ("at the bottom-right corner", (800 - w, 600 - h), (800 - w, 600 - h)),
            ("24 columns on the screen at the right", (776, 100), (776, 100)),
        ), (w, h))


if __name__ == "__main__":
    e2e.main()
