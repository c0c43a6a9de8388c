#!/usr/bin/env python3
"""A fit's parameter panel through a project as a person meets it: the real program under a
virtual X server. A fit made by statements typed in the command window, its panel open, is saved
as a project (Strg+Shift+S, the full path typed); the project opened again (Strg+Shift+O) and, in
a second start, named on the command line brings the panel back on its own: nobody presses the
panel's toolbar button or its keys. The panel comes back where it was, to the pixel, both on the
bare server and under a window manager (openbox, where installed) that frames it with a title bar.
Under the window manager also the road of a panel opened by Strg+M in the active fit window and
never moved: it lies where "Andocken an Fitfenster" puts it, and after the program is ended by
Alt+F4 and started again, its project opened by Strg+Shift+O brings it back to the same pixel.

Usage: fit_project_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or
ImageMagick's import is missing.
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import WAIT, alt_drag, click, client_geometry, command_window, end_box, end_by_keys, fail, focus, key, program_windows, run, start, start_wm, stop, visible, wait_file, wait_for, wait_gone, wait_popup, wait_started, xdo  # noqa: E402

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


def open_panel(main):
    """Types the fit into the command window and shows its parameter panel; answers the panel."""
    command_window(main)
    xdo("type", "--delay", "2", FIT)
    key("Return")
    end_box("^Fit bereit$", "the typed fit did not run")
    # The panel shows with its fit window active: a click into the fit window, which opens at the
    # top left of the main window's client area.
    left, top, _, _ = client_geometry(main)
    click(left + 300, top + 350)
    return wait_for(PANEL, "the fit's parameter panel did not show with its window")


def wait_closed(window, why):
    """Waits (bounded) until the window is no longer shown."""
    end = time.monotonic() + WAIT
    while window in program_windows():
        if time.monotonic() > end:
            fail(why)
        time.sleep(0.05)


def wait_new_panel(old, why):
    """Waits (bounded) for a visible parameter panel that is not the window old."""
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        fresh = [w for w in visible(PANEL) if w != old]
        if fresh:
            return fresh[0]
        time.sleep(0.05)
    fail(why)


def same_place(panel, place, when):
    """Waits (bounded) until the panel's client area is at place; fails naming when."""
    end = time.monotonic() + WAIT
    while True:
        now = client_geometry(panel)
        if now[:2] == place[:2]:
            return
        if time.monotonic() > end:
            fail("the parameter panel came back at %s instead of %s %s" % (now[:2], place[:2], when))
        time.sleep(0.05)


def settled(window):
    """The window's client area once it stays put (a window manager may still move a new window)."""
    last, end = None, time.monotonic() + WAIT
    while time.monotonic() < end:
        now = client_geometry(window)
        if now == last:
            return now
        last = now
        time.sleep(0.2)
    return last


def project_road(program, scratch, name, moved):
    """Saves and opens a project; where moved, the panel is first dragged away from its place by
    the window manager."""
    project = os.path.join(scratch, "projekte", name)
    os.makedirs(os.path.dirname(project), exist_ok=True)
    app, log = start(program, scratch)
    try:
        main = wait_started()
        panel = open_panel(main)
        place = settled(panel)
        if moved:
            alt_drag(panel, 60, 40)
            end = time.monotonic() + WAIT
            while client_geometry(panel)[:2] == place[:2]:
                if time.monotonic() > end:
                    fail("the window manager did not move the parameter panel")
                time.sleep(0.05)
            place = settled(panel)

        ask_file(main, "ctrl+shift+s", "^Projekt speichern", project)
        wait_file(project, "the project was not saved")
        ask_file(main, "ctrl+shift+o", "^Projekt öffnen", project)
        panel = wait_new_panel(panel, "the reopened project left the fit's parameter panel hidden")
        same_place(panel, place, "when the project was opened again")
    finally:
        stop(app, log)

    app, log = start(program, scratch, project)
    try:
        wait_for("^Orvalis", "the program did not start with the project")
        panel = wait_new_panel(None, "the project named at the start left the parameter panel hidden")
        same_place(panel, place, "when the project was named at the start")
    finally:
        stop(app, log)


def closed_road(program, scratch, name):
    """The panel opened by its key in the active fit window, as a person opens it, and never
    moved: it lies where docking puts it. Saved with its project, the program ended by Alt+F4 on
    its main window, started again and the project opened by Strg+Shift+O, it is there again."""
    project = os.path.join(scratch, "projekte", name)
    os.makedirs(os.path.dirname(project), exist_ok=True)
    app, log = start(program, scratch)
    try:
        main = wait_started()
        command_window(main)
        xdo("type", "--delay", "2", FIT.replace("VIEW(FF, -1, -1, 1)", "VIEW(FF, -1, -1)"))
        key("Return")
        end_box("^Fit bereit$", "the typed fit did not run")
        left, top, _, _ = client_geometry(main)
        click(left + 300, top + 350)
        key("ctrl+m")
        panel = wait_for(PANEL, "Strg+M in the fit window showed no parameter panel")
        place = settled(panel)
        # "Andocken an Fitfenster" from the panel's menu "Anzeige" moves a docked panel nowhere.
        focus(panel)
        before = program_windows()
        key("alt")
        key("a")
        popup, _ = wait_popup(before, "Alt, then A, in the parameter panel")
        key("a")
        wait_closed(popup, "A did not choose \"Andocken an Fitfenster\"")
        same_place(panel, place, "after \"Andocken an Fitfenster\" (it opened elsewhere)")
        ask_file(main, "ctrl+shift+s", "^Projekt speichern", project)
        wait_file(project, "the project was not saved")
        end_by_keys(app, main)
    finally:
        stop(app, log)

    app, log = start(program, scratch)
    try:
        main = wait_started()
        ask_file(main, "ctrl+shift+o", "^Projekt öffnen", project)
        panel = wait_new_panel(None, "the opened project left the fit's parameter panel hidden")
        same_place(panel, place, "after Alt+F4 and a new start")
    finally:
        stop(app, log)


def road(program, scratch):
    project_road(program, scratch, "fit.qpr", False)
    if shutil.which("openbox") and shutil.which("xprop") and shutil.which("xwininfo"):
        wm = start_wm()
        try:
            project_road(program, scratch, "fit_gerahmt.qpr", False)
            project_road(program, scratch, "fit_verschoben.qpr", True)
            closed_road(program, scratch, "fit_beendet.qpr")
        finally:
            wm.terminate()
            wm.wait()


def main():
    return run(__file__, __doc__, road, "a fit's parameter panel through a project")


if __name__ == "__main__":
    sys.exit(main())
