#!/usr/bin/env python3
"""FITS files that gzip packed whole ("m31.fits.gz") open as the FITS frames they are: the real
program under a virtual X server. Started with one such file on its command line it shows the
frame in an image window; a second one dropped on the main window's free client area (through the
X drag-and-drop protocol, as from a file manager) opens another image window at the drop point.
Neither shows a box or the data import on the way: each frame's black and white halves stand on
the screen where its window opened. A third one, dropped on that window's picture and taken "Als
Light-Frame" (Alt+L), replaces its frame there.

Usage: packed_fits_drop_road.py PATH_TO_ORVALIS, with ORV_XDND_DROP naming the drop helper
(tests/tools/xdnd_drop.cpp). Exits 77 (skipped) where xvfb-run, xdotool, ImageMagick's import or
the helper is missing.
"""

import gzip
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import (WAIT, fail, focus, geometry, key, program_windows, run, screen,  # noqa: E402
                     start, stop, wait_for, wait_gone, wait_picture, write_fits, xdo)

WIDTH, HEIGHT = 160, 120


def drop_helper():
    helper = os.environ.get("ORV_XDND_DROP", "")
    return helper if helper and os.access(helper, os.X_OK) else ""


def why_not():
    return "" if drop_helper() else "no drop helper (ORV_XDND_DROP)"


def write_packed(path, order=("black", "white")):
    """A frame of two halves, by default black on the left and white on the right, packed by
    gzip."""
    left, right = (0 if shade == "black" else 65535 for shade in order)
    plain = path[:-3]
    write_fits(plain, WIDTH, HEIGHT,
               [left if x < WIDTH // 2 else right for _ in range(HEIGHT) for x in range(WIDTH)])
    with open(plain, "rb") as f, gzip.open(path, "wb") as out:
        shutil.copyfileobj(f, out)
    os.remove(plain)


def halves(picture, box, order=("black", "white")):
    """Whether the box (x0, y0, x1, y1) of the screen holds the frame: a row with runs of the two
    shades side by side in that order, each a third of the frame's width at the least."""
    width, height, rgb = picture
    x0, y0, x1, y1 = max(box[0], 0), max(box[1], 0), min(box[2], width), min(box[3], height)
    shortest = WIDTH // 3
    for y in range(y0, y1):
        row = rgb[(y * width + x0) * 3:(y * width + x1) * 3]
        runs, last, length = [], None, 0
        for i in range(0, len(row), 3):
            r, g, b = row[i], row[i + 1], row[i + 2]
            shade = "black" if max(r, g, b) < 16 else "white" if min(r, g, b) > 239 else None
            if shade == last:
                length += 1
                continue
            if last and length >= shortest:
                runs.append(last)
            last, length = shade, 1
        if last and length >= shortest:
            runs.append(last)
        if any((a, b) == tuple(order) for a, b in zip(runs, runs[1:])):
            return True
    return False


def no_new_windows(before, what):
    new = [w for w in program_windows() - before if xdo("getwindowname", w)]
    if new:
        fail("%s showed %s" % (what, [xdo("getwindowname", w) for w in new]))


def road(program, scratch):
    first = os.path.join(scratch, "m31.fits.gz")
    second = os.path.join(scratch, "m33.FIT.gz")
    third = os.path.join(scratch, "m42.fts.gz")
    write_packed(first)
    write_packed(second)
    write_packed(third, ("white", "black"))

    app, log = start(program, scratch, first)
    dropper = None
    try:
        main = wait_for("^Orvalis", "the program did not start")
        left, top, width, height = geometry(main)
        before = program_windows()
        # The command line's frame: its window opens at the client area's top left.
        wait_picture(lambda p: halves(p, (left, top, left + width // 2, top + height // 2)),
                     "the frame named on the command line is not shown")
        no_new_windows(before, "the file named on the command line")

        # The second file dropped on the free client area, far from the first window.
        x, y = left + width // 2 + 40, top + height // 2 + 20
        shown = screen()
        if halves(shown, (x, y, left + width, top + height)):
            fail("the drop point shows a frame before the drop")
        dropper = subprocess.Popen([drop_helper(), main, str(x), str(y), second])
        wait_picture(lambda p: halves(p, (x, y, left + width, top + height)),
                     "the dropped file did not open where it was dropped")
        if dropper.wait(WAIT) != 0:
            fail("the drop was not finished")
        no_new_windows(before, "the dropped file")

        # The third one on the new window's picture, below its caption.
        dropper = subprocess.Popen([drop_helper(), main, str(x + WIDTH // 2),
                                    str(y + HEIGHT // 2 + 20), third])
        dialog = wait_for("^Bild laden:$", "the file dropped on the image window brought no question")
        focus(dialog)
        key("alt+l")
        wait_gone("^Bild laden:$", "Alt+L did not take the file as light frame")
        wait_picture(lambda p: halves(p, (x, y, left + width, top + height), ("white", "black")),
                     "the file dropped on the image window is not shown there")
        if dropper.wait(WAIT) != 0:
            fail("the drop on the image window was not finished")
        no_new_windows(before, "the file dropped on the image window")
    finally:
        if dropper and dropper.poll() is None:
            dropper.kill()
        stop(app, log)


if __name__ == "__main__":
    sys.exit(run(__file__, __doc__, road, "packed FITS files on the command line and dropped",
                 why_not=why_not))
