#!/usr/bin/env python3
""""Einstellungen bearbeiten wenn erstes Bild" as a person uses it: the real program under a
virtual X server, driven by xdotool's mouse and keys. A dark file dropped on the empty image
window (through the X drag-and-drop protocol, as from a file manager) brings "Bild laden:"; the
check box is ticked by a click and the file loaded "Als Master-Dark" by Alt+M, which leaves the
window without an image. Frames listed by Ctrl+O then open "Einstellungen für Dateiformat und
Vorschau" (the reduced menus are those of a first start). There "Bayer-Pattern, 16 Bit" is
clicked with the mouse: the pattern's buttons come enabled, and OK by Enter keeps the choice,
which Ctrl+E shows again; Esc ends that.

Usage: first_image_settings_road.py PATH_TO_ORVALIS, with ORV_XDND_DROP naming the drop helper
(tests/tools/xdnd_drop.cpp). Exits 77 (skipped) where xvfb-run, xdotool, ImageMagick's import or
the helper is missing.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import click, client_geometry, fail, focus, geometry, key, list_frames, run, start, stop, visible, wait_for, wait_gone, wait_picture, wait_started, wait_still, write_fits  # noqa: E402

DROP_DIALOG = "^Bild laden:$"
DROP_DLU = (270, 173)  # the one-file template's client size in dialog units
SETTINGS_BOX_DLU = (30, 127)  # on the text of "Einstellungen bearbeiten wenn erstes Bild"
FORMAT_DIALOG = "^Einstellungen für Dateiformat und Vorschau$"
FORMAT_DLU = (582, 336)  # the format template's client size in dialog units
BAYER_16_DLU = (15, 62)  # on the circle of "Bayer-Pattern, 16 Bit"
PATTERN_DLU = (105, 13, 183, 37)  # the four pattern buttons


def drop_helper():
    helper = os.environ.get("ORV_XDND_DROP", "")
    return helper if helper and os.access(helper, os.X_OK) else ""


def why_not():
    return "" if drop_helper() else "no drop helper (ORV_XDND_DROP)"


def click_dlu(window, x, y):
    left, top, width, height = geometry(window)
    click(left + round(x * width / DROP_DLU[0]), top + round(y * height / DROP_DLU[1]))


def format_point(window, x, y):
    left, top, width, height = client_geometry(window)
    return left + round(x * width / FORMAT_DLU[0]), top + round(y * height / FORMAT_DLU[1])


def patch(picture, window, box):
    """The pixels of a box of the format dialog, in dialog units."""
    x0, y0 = format_point(window, box[0], box[1])
    x1, y1 = format_point(window, box[2], box[3])
    width, _, rgb = picture
    return b"".join(rgb[(y * width + x0) * 3:(y * width + x1) * 3] for y in range(y0, y1))


def road(program, scratch):
    frames = os.path.join(scratch, "frames")
    os.mkdir(frames)
    names = ["light0.fits", "light1.fits"]
    for n in names:
        write_fits(os.path.join(frames, n), 64, 48, [3000 + (i % 7) * 50 for i in range(64 * 48)])
    dark = os.path.join(scratch, "dark.fits")
    write_fits(dark, 64, 48, [200 + (i % 7) * 5 for i in range(64 * 48)])

    app, log = start(program, scratch)
    dropper = None
    try:
        main = wait_started()
        left, top, width, height = geometry(main)
        # The empty image window fills the client area: the drop lands on its picture.
        dropper = subprocess.Popen([drop_helper(), main, str(left + width // 2),
                                    str(top + height // 2), dark])
        dialog = wait_for(DROP_DIALOG, "the dropped file brought no question")
        focus(dialog)
        click_dlu(dialog, *SETTINGS_BOX_DLU)
        key("alt+m")
        wait_gone(DROP_DIALOG, "Alt+M did not take the file as master dark")
        if dropper.wait(30) != 0:
            fail("the drop was not finished")
        if visible(FORMAT_DIALOG):
            fail("a master dark, no image yet, opened the format dialog")

        list_frames(main, frames, names)
        settings = wait_for(FORMAT_DIALOG, "the first frames did not open the format dialog")
        focus(settings)
        grey = patch(wait_still("the format dialog did not settle"), settings, PATTERN_DLU)
        click(*format_point(settings, *BAYER_16_DLU))
        enabled = patch(wait_picture(lambda p: patch(p, settings, PATTERN_DLU) != grey,
                                     "a click on \"Bayer-Pattern, 16 Bit\" left the pattern's "
                                     "buttons disabled"), settings, PATTERN_DLU)
        key("Return")
        wait_gone(FORMAT_DIALOG, "Enter did not end the format dialog")

        focus(main)
        key("ctrl+e")
        settings = wait_for(FORMAT_DIALOG, "Ctrl+E did not open the format dialog")
        focus(settings)
        shown = patch(wait_still("the format dialog did not settle"), settings, PATTERN_DLU)
        if shown != enabled:
            fail("the Bayer pattern chosen by the mouse was not kept")
        key("Escape")
        wait_gone(FORMAT_DIALOG, "Esc did not end the format dialog")
    finally:
        if dropper and dropper.poll() is None:
            dropper.kill()
        stop(app, log)


if __name__ == "__main__":
    sys.exit(run(__file__, __doc__, road, "first image settings road", why_not=why_not))
