#!/usr/bin/env python3
"""The stacking road as a person takes it: the real program under a virtual X server, driven by
xdotool's mouse and keys. Frames listed through Ctrl+O in the image window, "Bilder überlagern"
opened from the menu after each dialog and answered by mouse (Abbrechen, then kappa typed as "2"
and Ok), the sigma export ended by Esc.

Usage: stacking_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or ImageMagick's
import is missing. Windows are found by their title, polled with a bounded wait; nothing sleeps for
a fixed time to let the program catch up.
"""

import math
import os
import random
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import stop, WAIT, fail, focus, geometry, key, list_frames, run, visible, wait_for, wait_gone, wait_started, write_fits, xdo  # noqa: E402


def click_dlu(window, dlu_size, x, y):
    """A click at a point given in dialog units of a dialog whose client is dlu_size large."""
    left, top, width, height = geometry(window)
    px = left + round(x * width / dlu_size[0])
    py = top + round(y * height / dlu_size[1])
    xdo("mousemove", "--sync", str(px), str(py))
    xdo("click", "1")


def key(*keys):
    xdo("key", "--clearmodifiers", *keys)


def make_frames(folder, count=4, width=160, height=120):
    """Star fields, each shifted a little against the first; their names."""
    rng = random.Random(3)
    stars = [(rng.uniform(10, width - 10), rng.uniform(10, height - 10), rng.uniform(4000, 30000))
             for _ in range(30)]
    names = []
    for i in range(count):
        dx, dy = 1.3 * i, -0.8 * i
        pixels = [1000 + int(rng.gauss(0, 15)) for _ in range(width * height)]
        for sx, sy, a in stars:
            cx, cy = sx + dx, sy + dy
            for y in range(int(cy) - 6, int(cy) + 7):
                for x in range(int(cx) - 6, int(cx) + 7):
                    if 0 <= x < width and 0 <= y < height:
                        d2 = (x - cx) ** 2 + (y - cy) ** 2
                        pixels[y * width + x] += int(a * math.exp(-d2 / 4.5))
        pixels = [max(0, min(65535, v)) for v in pixels]
        name = "light%d.fits" % i
        write_fits(os.path.join(folder, name), width, height, pixels)
        names.append(name)
    return names


STACK_DIALOG = "^Bilder überlagern:$"
STACK_DLU = (440, 342)  # the template's client size in dialog units


def open_stack_dialog_from_menu(main, after):
    """ "Bilder add&ieren (stacken)..." of the "&Bearbeiten" menu: it runs only where the menu
    item is enabled."""
    focus(main)
    key("alt+b")
    key("i")
    return wait_for(STACK_DIALOG, "the menu item did not run after %s (menus still disabled?)"
                    % after)


def road(program, scratch):
    frames = os.path.join(scratch, "frames")
    os.mkdir(frames)
    names = make_frames(frames)
    config = os.path.join(scratch, "config")
    os.mkdir(config)
    env = dict(os.environ, ORVALIS_CONFIG_DIR=config, QT_QPA_PLATFORM="xcb")
    log = open(os.path.join(scratch, "orvalis.log"), "w")
    app = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT, cwd=scratch)
    try:
        main = wait_started()
        list_frames(main, frames, names)

        # Abbrechen by mouse.
        dialog = open_stack_dialog_from_menu(main, "the file dialog")
        click_dlu(dialog, STACK_DLU, 180, 329)
        wait_gone(STACK_DIALOG, "a click on Abbrechen was ignored")

        # Sigma clipping on, kappa typed as "2" (Ctrl+A selects the field's text and nothing
        # else), Ok by mouse.
        dialog = open_stack_dialog_from_menu(main, "the stacking dialog")
        click_dlu(dialog, STACK_DLU, 60, 176)
        click_dlu(dialog, STACK_DLU, 405, 176)
        key("ctrl+a")
        xdo("type", "2")
        if visible("^Bilder automatisch ausrichten"):
            fail("Ctrl+A in a field of the dialog opened the image window's alignment")
        click_dlu(dialog, STACK_DLU, 34, 329)
        wait_gone(STACK_DIALOG, "a click on Ok was ignored or kappa was refused")

        # The frames are not aligned yet: the run aligns them first (its options confirmed by a
        # click on Ok), adds them and asks for the sigma export, which Esc ends as its Abbrechen
        # does; the alignment log stays open below it until Return in its text presses its OK.
        sigma_ended = False
        log_closed = False
        end = time.monotonic() + 4 * WAIT
        while True:
            if time.monotonic() > end:
                fail("the run did not end with the sigma export and the alignment log closed")
            for align in visible("^Bilder automatisch ausrichten:$"):
                click_dlu(align, (422, 352), 34, 339)
                wait_gone("^Bilder automatisch ausrichten:$", "a click on Ok was ignored")
            for sigma in visible("^Sigma-Export und Interpolation"):
                focus(sigma)
                key("Escape")
                wait_gone("^Sigma-Export und Interpolation", "Esc did not end the sigma export")
                sigma_ended = True
            # The run always shows its log; a window list read while the sigma export closes
            # may miss it, so the road goes on only once it was ended.
            log_windows = visible("^Ausrichtungs-Ergebnis$")
            if sigma_ended and log_closed and not log_windows:
                break
            if sigma_ended and log_windows:
                focus(log_windows[0])
                key("Return")
                wait_gone("^Ausrichtungs-Ergebnis$", "Return in the log's text did not press OK")
                log_closed = True
            time.sleep(0.05)

        # The menus again after the run and its dialogs; Esc ends this one too.
        dialog = open_stack_dialog_from_menu(main, "the sigma export")
        focus(dialog)
        key("Escape")
        wait_gone(STACK_DIALOG, "Esc did not end the stacking dialog")
        for title in ("^Fehler", "^Hinweis:$"):
            if visible(title):
                fail("an unexpected message %r" % title)
    finally:
        stop(app, log)


def main():
    return run(__file__, __doc__, road, "stacking road by mouse and keys")


if __name__ == "__main__":
    sys.exit(main())
