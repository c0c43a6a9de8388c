#!/usr/bin/env python3
"""A setting reaches the settings file when it changes, as a person meets it: the real program
under a virtual X server. "Pixel-Info nur mit Shift" (Bearbeiten, Optionen) ticked by keys is in
registry.ini while the program runs, and stays there when the program is killed right after;
the next start reads it, and ticking again writes the other value.

Usage: settings_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or
ImageMagick's import is missing.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import WAIT, click, fail, focus, geometry, key, program_windows, run, settings_dwords, start, wait_started  # noqa: E402


def pixel_info(config):
    """PixelInfo of section BmpView as the file holds it now, None when it is not there."""
    return settings_dwords(config, "BmpView").get("PixelInfo")


def wait_new_window(before, what):
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        if program_windows() - before:
            return
        time.sleep(0.05)
    fail("%s showed no menu" % what)


def tick(main):
    """Bearbeiten, Optionen, "Pixel-Info nur mit Shift" by keys in the image window that the
    start opens."""
    focus(main)
    left, top, width, _ = geometry(main)
    click(left + width // 3, top + 70)
    before = program_windows()
    key("alt+b")
    wait_new_window(before, "Alt+B")
    before = program_windows()
    key("o")
    wait_new_window(before, "o in \"Bearbeiten\"")
    key("s")


def wait_pixel_info(config, wanted, why):
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        if pixel_info(config) == wanted:
            return
        time.sleep(0.05)
    fail("%s: PixelInfo is %r in the settings file, not %r" % (why, pixel_info(config), wanted))


def road(program, scratch):
    config = os.path.join(scratch, "config")
    for wanted in (1, 0):
        app, log = start(program, scratch)
        try:
            main = wait_started()
            tick(main)
            wait_pixel_info(config, wanted, "ticked while the program runs")
        finally:
            app.kill()  # nothing is written at a killed program's end
            app.wait()
            log.close()
        if pixel_info(config) != wanted:
            fail("PixelInfo %r lost when the program was killed" % wanted)


def main():
    return run(__file__, __doc__, road, "the pixel-info option in the settings file")


if __name__ == "__main__":
    sys.exit(main())
