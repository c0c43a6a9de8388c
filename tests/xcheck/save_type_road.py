#!/usr/bin/env python3
"""The type chosen in a save dialog decides the format, as a person meets it: the real program
under a virtual X server, driven by xdotool's mouse and keys. Frames listed through Ctrl+O in the
image window, "Bilder konvertieren (kalibrieren)..." from the menu, its options taken by Return,
then in the real file dialog a name typed without extension and the type "FITS" chosen in the
type list by mouse and keys. The run shows its progress window while it converts: a file already
in the target folder under one frame's name stops it with a box there until the file is removed
and the frame written again; every frame is written as a FITS file.

Usage: save_type_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or
ImageMagick's import is missing. Windows are found by their title, polled with a bounded wait;
nothing sleeps for a fixed time to let the program catch up.
"""

import os
import random
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import (WAIT, click, fail, focus, geometry, key, list_frames, run, start,  # noqa: E402
                     stop, visible, wait_for, wait_gone, wait_started, write_fits16, xdo)

FRAMES = 12
WIDTH, HEIGHT = 400, 300
RUN_WINDOW = "^Bild-Konvertierung wird ausgeführt:$"
WRITE_BOX = "^Fehler beim Schreiben:$"
IN_THE_WAY = 5  # the frame whose name a file in the target folder already has
TARGET_DIALOG = "^Zielformat und -verzeichnis"


def write_fits(path, rng):
    """A 16-bit FITS frame of noise."""
    # Values from 1000 to 1255, big-endian: a high byte of 3 or 4 and any low byte.
    data = bytearray(rng.randbytes(WIDTH * HEIGHT * 2))
    data[0::2] = bytes((3 + (b & 1)) for b in data[0::2])
    write_fits16(path, WIDTH, HEIGHT, data, unsigned=False)


def windows():
    """Every shown window of the display, with a title or without (an open list has none)."""
    return set(xdo("search", "--onlyvisible", "--class", ".").split())


def wait_new_window(before, why):
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        new = windows() - before
        if new:
            return new.pop()
        time.sleep(0.05)
    fail(why)


def settled_geometry(window):
    """The window's place once it has kept it for a moment: a loaded machine may lay a new dialog
    out again after it is shown, and a click aimed by its first size misses its controls."""
    end = time.monotonic() + WAIT
    last = geometry(window)
    while time.monotonic() < end:
        time.sleep(0.3)
        now = geometry(window)
        if now == last:
            return now
        last = now
    fail("the window did not keep its place: %s" % (last,))


def wait_closed(window, why):
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        if window not in windows():
            return
        time.sleep(0.05)
    fail(why)


def painted(window):
    """Whether the window shows more than one colour (drawn, not a blank rectangle)."""
    rgb = subprocess.run(["import", "-window", window, "-depth", "8", "rgb:-"],
                         capture_output=True).stdout
    colours = {rgb[i:i + 3] for i in range(0, len(rgb) - 2, 3 * 7)}
    return len(colours) > 2


def road(program, scratch):
    frames = os.path.join(scratch, "frames")
    out = os.path.join(scratch, "out")
    os.mkdir(frames)
    os.mkdir(out)
    rng = random.Random(5)
    names = []
    for i in range(FRAMES):
        names.append("light%02d.fits" % i)
        write_fits(os.path.join(frames, names[-1]), rng)
    in_the_way = os.path.join(out, names[IN_THE_WAY])
    with open(in_the_way, "w") as f:
        f.write("im Weg\n")
    app, log = start(program, scratch)
    try:
        main = wait_started()
        list_frames(main, frames, names)
        focus(main)
        key("alt+b")
        key("n")
        options = wait_for("^Bilder konvertieren$", "the menu item did not run")
        focus(options)
        key("Return")
        wait_gone("^Bilder konvertieren$", "Return did not take the options")

        # The real save dialog: the name typed first (the name field has the keyboard), then the
        # type chosen in its list, which a click opens; typing "FITS" in the open list picks it.
        dialog = wait_for(TARGET_DIALOG, "the options did not lead to the file dialog")
        focus(dialog)
        key("ctrl+a")
        xdo("type", "--delay", "2", os.path.join(out, "konvert"))
        dx, dy, dw, dh = settled_geometry(dialog)
        shown = windows()
        click(dx + dw // 2, dy + dh - 22)  # the type list, the dialog's lowest row
        popup = wait_new_window(shown, "a click on the type list did not open it")
        xdo("type", "--delay", "20", "FITS")
        key("Return")
        wait_closed(popup, "Return did not take the type from the open list")
        key("Return")
        wait_gone(TARGET_DIALOG, "Return did not end the file dialog")

        # The run shows its window (drawn) while it converts: the file in the way holds it there
        # with its box, however quick the frames before it were. Removed, the frame is written
        # again ("Wiederholen", the middle one of the box's buttons) and the run goes on; it
        # closes its window at the end.
        end = time.monotonic() + WAIT
        while not visible(WRITE_BOX):
            if time.monotonic() > end:
                # What the run wrote tells a run that did not start from one in another type.
                fail("no box for the file already in the target folder, which holds %s"
                     % sorted(os.listdir(out)))
            time.sleep(0.05)
        box = visible(WRITE_BOX)[0]
        progress = wait_for(RUN_WINDOW, "no progress window while the frames are converted")
        end = time.monotonic() + WAIT
        while not painted(progress):
            if time.monotonic() > end:
                fail("the progress window was not drawn while it was shown")
            time.sleep(0.05)
        os.remove(in_the_way)
        bx, by, bw, bh = geometry(box)
        click(bx + bw // 2, by + bh - 25)  # the middle one of its buttons, the lowest row
        wait_gone(WRITE_BOX, "a click on the box's \"Wiederholen\" did not end it")
        end = time.monotonic() + 4 * WAIT
        while visible(RUN_WINDOW):
            if time.monotonic() > end:
                fail("the run did not end")
            if visible("^Fehler"):
                fail("an error box during the run")
            time.sleep(0.1)
        written = sorted(os.listdir(out))
        wanted = sorted(n for n in names)  # the sources' names with the chosen type's extension
        if written != wanted:
            fail("the run wrote %s, not %s (FITS files for the type chosen)" % (written, wanted))
        for name in written:
            with open(os.path.join(out, name), "rb") as f:
                if not f.read(30).startswith(b"SIMPLE  ="):
                    fail("%s is not a FITS file" % name)
    finally:
        stop(app, log)


def main():
    return run(__file__, __doc__, road, "save type road by mouse and keys",
               tools=("xvfb-run", "xdotool", "import"))


if __name__ == "__main__":
    sys.exit(main())
