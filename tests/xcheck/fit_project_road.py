#!/usr/bin/env python3
"""A fit's parameter panel through a project as a person meets it: the real program under a
virtual X server. A fit made by statements typed in the command window, its panel open, is saved
as a project (Strg+Shift+S, the full path typed); the project opened again (Strg+Shift+O) and, in
a second start, named on the command line brings the panel back on its own: nobody presses the
panel's toolbar button or its keys.

Usage: fit_project_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or
ImageMagick's import is missing.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import WAIT, click, command_window, end_box, fail, focus, geometry, key, run, start, stop, visible, wait_file, wait_for, wait_gone, wait_started, xdo  # noqa: E402

PANEL = "^Kurvenfit 1$"  # the parameter panel carries its fit window's number
FIT = ('HANDLE FF = FIT(); FF.SETDATA(VECTOR(0, 1, 2, 3), VECTOR(4, 3, 1, 7)); '
       'FF.SETMODEL("Var a = 1, b = 2; y = a*x + b"); FF.ITERATE(10); VIEW(FF, -1, -1, 1); '
       'MSGBOX("Befehlseingabe", "Fit bereit")')


def ask_file(main, keys, title, path):
    """Opens a file dialog of the main window by keys and types the full path into it."""
    focus(main)
    key(keys)
    dialog = wait_for(title, "%s opened no file dialog" % keys)
    focus(dialog)
    xdo("type", "--delay", "2", path)
    key("Return")
    wait_gone(title, "the file dialog did not take the name")


def wait_new_panel(old, why):
    """Waits (bounded) for a visible parameter panel that is not the window old."""
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        fresh = [w for w in visible(PANEL) if w != old]
        if fresh:
            return fresh[0]
        time.sleep(0.05)
    fail(why)


def road(program, scratch):
    project = os.path.join(scratch, "projekte", "fit.qpr")
    os.mkdir(os.path.dirname(project))
    app, log = start(program, scratch)
    try:
        main = wait_started()
        command_window(main)
        xdo("type", "--delay", "2", FIT)
        key("Return")
        end_box("^Fit bereit$", "the typed fit did not run")
        # The panel shows with its fit window active: a click into the fit window.
        left, top, width, height = geometry(main)
        click(left + width // 2, top + height * 3 // 5)
        panel = wait_for(PANEL, "the fit's parameter panel did not show with its window")

        ask_file(main, "ctrl+shift+s", "^Projekt speichern", project)
        wait_file(project, "the project was not saved")
        ask_file(main, "ctrl+shift+o", "^Projekt öffnen", project)
        wait_new_panel(panel, "the reopened project left the fit's parameter panel hidden")
    finally:
        stop(app, log)

    app, log = start(program, scratch, project)
    try:
        wait_for("^Orvalis", "the program did not start with the project")
        wait_new_panel(None, "the project named at the start left the parameter panel hidden")
    finally:
        stop(app, log)


def main():
    return run(__file__, __doc__, road, "a fit's parameter panel through a project")


if __name__ == "__main__":
    sys.exit(main())
