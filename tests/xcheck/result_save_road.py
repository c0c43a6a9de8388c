#!/usr/bin/env python3
"""A result window's first save as a person makes it: the real program under a virtual X server,
driven by xdotool's keys. A FITS file listed through Ctrl+O in the image window, Ctrl+T with the
rotation typed and "Ergebnis in einem neuen Fenster anzeigen" left on, then in the result window
Ctrl+S, "Grafik" and "... speichern unter" by their keys, and the real file dialog's proposal
taken with Return. The proposal is a new file beside the source (the turned image as PNG); the
source FITS file stays as it was.

Usage: result_save_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or
ImageMagick's import is missing. Windows are found by their title, polled with a bounded wait;
nothing sleeps for a fixed time to let the program catch up.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import (fail, focus, key, list_frames, run, start, stop, visible,  # noqa: E402
                     wait_file, wait_for, wait_gone, wait_started, write_fits, xdo)

WIDTH, HEIGHT = 200, 150
SOURCE = "trap8.fits"
PROPOSED = "trap8_bearbeitet.png"
TRANSFORM = "^Bildtransformationen"
CHOOSER = "^Bild\\(er\\) speichern als:$"
SAVE_DIALOG = "^Bild speichern als"
LIST_OFF = "^Bearbeitetes Bild lokal verwenden"  # the source window's own list given up


def write_sky(path):
    """A 16-bit grey FITS frame: a sky that rises to the right and upwards."""
    write_fits(path, WIDTH, HEIGHT,
               [1000 + 40 * x + 30 * y for y in range(HEIGHT) for x in range(WIDTH)])


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is not a PNG file" % path)
    return struct.unpack(">II", head[16:24])


def road(program, scratch):
    folder = os.path.join(scratch, "bilder")
    os.mkdir(folder)
    source = os.path.join(folder, SOURCE)
    write_sky(source)
    with open(source, "rb") as f:
        before = f.read()
    app, log = start(program, scratch)
    try:
        main = wait_started()
        list_frames(main, folder, [SOURCE])

        # Ctrl+T: the rotation typed into its field (Alt+D), the new window left on, Return.
        focus(main)
        key("ctrl+t")
        dialog = wait_for(TRANSFORM, "Ctrl+T in the image window")
        focus(dialog)
        key("alt+d")
        key("ctrl+a")
        xdo("type", "90")
        key("Return")
        wait_gone(TRANSFORM, "Return did not take the transformation")

        # Ctrl+S in the result window, which is the active one now; "Grafik" and "... speichern
        # unter" by their keys.
        focus(main)
        key("ctrl+s")
        chooser = wait_for(CHOOSER, "Ctrl+S in the result window")
        if visible(LIST_OFF):
            fail("the result went into the source window, not into a new one")
        focus(chooser)
        key("alt+g")
        key("alt+u")
        wait_gone(CHOOSER, "Alt+U did not take \"... speichern unter\"")

        # The real file dialog: its proposal taken as it stands. A proposal of the source file
        # would keep the dialog open with the question whether to replace it.
        save = wait_for(SAVE_DIALOG, "\"... speichern unter\" did not open the file dialog")
        focus(save)
        key("Return")
        wait_gone(SAVE_DIALOG, "Return did not end the file dialog (an existing file proposed?)")
        wait_file(os.path.join(folder, PROPOSED), "the proposal was not %s" % PROPOSED)

        written = sorted(os.listdir(folder))
        if written != sorted([SOURCE, PROPOSED]):
            fail("the folder holds %s, not the source and %s" % (written, PROPOSED))
        if png_size(os.path.join(folder, PROPOSED)) != (HEIGHT, WIDTH):
            fail("the saved picture is not the turned image")
        with open(source, "rb") as f:
            if f.read() != before:
                fail("the source file was written")
        for title in ("^Fehler", "^Achtung"):
            if visible(title):
                fail("an unexpected message %r" % title)
    finally:
        stop(app, log)


def main():
    return run(__file__, __doc__, road, "result save road by keys")


if __name__ == "__main__":
    sys.exit(main())
