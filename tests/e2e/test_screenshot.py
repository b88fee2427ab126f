"""The screenshots (scripts/xshot.py, which scripts/screenshot.sh and the
walkthrough take their pictures with): a picture of an area of the screen
holds exactly that area's pixels, in their colours, and one of the whole
screen has the screen's size; an area not on the screen is refused."""

import os
import subprocess

from PIL import Image

import vectrim_e2e as e2e

# A cover of the probe's own, in a colour whose three channels differ, so that
# a picture with its channels swapped or its area shifted shows otherwise.
COVER = (100, 80, 160, 120)
COLOUR = (200, 40, 10)
MARGIN = 10


class ScreenshotTest(e2e.VectrimTestCase):

    def shot(self, path, *area):
        return subprocess.run([e2e.XSHOT, path] + [str(v) for v in area], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, timeout=60)

    def test_a_picture_holds_the_pixels_of_its_area(self):
        self.assertEqual(self.probe.cmd("cover", *(COVER + COLOUR))[0], 0)
        try:
            self.pictures_of_the_cover()
        finally:
            # Before tearDown, which waits for every window to close.
            self.probe.cmd("uncover")

    def pictures_of_the_cover(self):
        folder = self.new_folder()
        left, top, right, bottom = COVER
        area = (left - MARGIN, top - MARGIN, right - left + 2 * MARGIN, bottom - top + 2 * MARGIN)
        path = os.path.join(folder, "area.png")
        done = self.shot(path, *area)
        self.assertEqual(done.returncode, 0, done.stderr)
        with Image.open(path) as picture:
            self.assertEqual(picture.format, "PNG")
            self.assertEqual(picture.size, area[2:])
            pixels = picture.convert("RGB").load()
            width, height = picture.size
            inside = [(x, y) for x in range(width) for y in range(height)
                      if MARGIN <= x < width - MARGIN and MARGIN <= y < height - MARGIN]
            self.assertEqual({pixels[p] for p in inside}, {COLOUR}, "the cover's pixels")
            # The row and the column on each side of the cover are not the
            # cover's: the picture is neither shifted nor larger.
            edges = [(x, MARGIN - 1) for x in range(width)] + [(x, height - MARGIN) for x in range(width)] + \
                    [(MARGIN - 1, y) for y in range(height)] + [(width - MARGIN, y) for y in range(height)]
            self.assertNotIn(COLOUR, {pixels[p] for p in edges}, "the pixels around the cover")

        whole = os.path.join(folder, "screen.png")
        done = self.shot(whole)
        self.assertEqual(done.returncode, 0, done.stderr)
        with Image.open(whole) as picture:
            self.assertEqual(picture.size, (1280, 1024), "the session's screen")
            self.assertEqual(picture.convert("RGB").getpixel((left, top)), COLOUR)
            self.assertEqual(picture.convert("RGB").getpixel((right - 1, bottom - 1)), COLOUR)

    def test_an_area_not_on_the_screen_is_refused(self):
        folder = self.new_folder()
        for area in [(1200, 100, 81, 10), (100, 1000, 10, 25), (-1, 0, 10, 10), (0, 0, 0, 10)]:
            with self.subTest(area=area):
                path = os.path.join(folder, "off.png")
                done = self.shot(path, *area)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn("is not on the 1280 x 1024 screen", done.stderr)
                self.assertFalse(os.path.exists(path))


if __name__ == "__main__":
    e2e.main()
