#!/usr/bin/python3
"""Saves the screen of the X display in DISPLAY as a PNG: xshot.py OUT.png [X Y W H]

With X Y W H, only that area, which must lie on the screen. Pillow's ImageGrab
reads the screen (Debian's python3-pil, which scripts/setup.sh installs for
Debian's own Python, hence /usr/bin/python3 above); the project's private
Xvfb displays take connections without authorisation.

The picture is written to a new file beside OUT.png, which replaces OUT.png
(keeping its permissions; a symbolic link is followed) only once it is whole:
when the picture cannot be taken or written, or the script is interrupted,
OUT.png stays as it was and the new file goes.
"""
import os
import signal
import sys
import tempfile

try:
    from PIL import ImageGrab
except ImportError:
    sys.exit("xshot: %s has no Pillow: install Debian's python3-pil (scripts/setup.sh does)" % sys.executable)


def main():
    if len(sys.argv) not in (2, 6):
        sys.exit(__doc__)
    display = os.environ.get("DISPLAY")
    if not display:
        sys.exit("xshot: DISPLAY is not set")
    try:
        screen = ImageGrab.grab(xdisplay=display)
    except OSError as e:
        sys.exit("xshot: cannot read the screen of display %s: %s" % (display, e))
    if len(sys.argv) == 6:
        x, y, w, h = (int(v) for v in sys.argv[2:])
        if w <= 0 or h <= 0 or x < 0 or y < 0 or x + w > screen.width or y + h > screen.height:
            sys.exit("xshot: the area %d %d %d %d is not on the %d x %d screen" % (x, y, w, h, screen.width,
                                                                                  screen.height))
        screen = screen.crop((x, y, x + w, y + h))
    save(screen, sys.argv[1])


def _interrupted(number, _frame):
    raise SystemExit(128 + number)


def save(picture, named):
    out = os.path.realpath(named)
    folder, name = os.path.split(out)
    try:
        mode = os.stat(out).st_mode & 0o7777
    except FileNotFoundError:
        mask = os.umask(0)
        os.umask(mask)
        mode = 0o666 & ~mask
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, _interrupted)
    partial = None
    try:
        handle, partial = tempfile.mkstemp(prefix="." + name + ".", dir=folder)
        with os.fdopen(handle, "wb") as f:
            picture.save(f, "PNG")
            f.flush()
            os.fchmod(f.fileno(), mode)
        os.replace(partial, out)
        partial = None
    except OSError as e:
        sys.exit("xshot: cannot save the picture to %s: %s; it is as it was" % (named, e))
    finally:
        if partial:
            os.unlink(partial)


main()
