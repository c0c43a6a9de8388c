#!/usr/bin/env python3
"""File dialogs start in the folder last used for their kind, as a person meets them: the real
program under a virtual X server. A file is saved (or run) once by its full path typed into the
dialog; the next dialog of that kind takes a bare name and Return, and the file lands in (or is
read from) that folder, not from the home folder:
- "Plot speichern" (Strg+S) for two plots made by statements;
- "Fitmodell speichern" (Strg+S) for two fits made by statements, then "Fitmodell laden"
  (Datei, Fitmodell laden) in a third fit reads the first file by its bare name;
- "Befehldatei ausführen" (Strg+A in the command window) runs two command files.

Usage: folders_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or
ImageMagick's import is missing.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import click, command_window, end_box, fail, focus, geometry, key, run, start, stop, visible, wait_file, wait_for, wait_gone, wait_started, xdo  # noqa: E402

FIT_DATA = ('%s.SETDATA(VECTOR(0, 1, 2, 3), VECTOR(4, 3, 1, 7)); '
            '%s.SETMODEL("Var a = 1, b = 2; y = a*x + b")')


def typed(main, line, title):
    """Types a statement line into the command window; the line ends with a message box
    captioned title, which is waited for and ended."""
    command_window(main)
    xdo("type", "--delay", "2", line)
    key("Return")
    end_box(title, "the typed line did not run to its end: " + line)


def activate(main, x):
    """A click into the client area at x pixels from its left, as a person activates a child
    there (the fit windows take Strg+Shift+B for their layout: nothing is typed while one is
    active)."""
    left, top, _, height = geometry(main)
    click(left + x, top + height * 3 // 5)


def answer_file(title, name, why):
    """Types a name into the file dialog captioned title and takes it with Return."""
    dialog = wait_for(title, why)
    focus(dialog)
    xdo("type", "--delay", "2", name)
    key("Return")
    wait_gone(title, "the file dialog did not take %r (no such file there?)" % name)


def save(main, title, name, comment_title):
    """Strg+S in the active window, the name typed, the comment dialog after it confirmed."""
    focus(main)
    key("ctrl+s")
    answer_file(title, name, "Strg+S opened no %r" % title)
    end_box(comment_title, "no comment dialog after the file dialog")


def road(program, scratch):
    home = os.environ["HOME"]
    plots, fits, commands = (os.path.join(scratch, d) for d in ("plots", "fits", "befehle"))
    for folder in (plots, fits, commands):
        os.mkdir(folder)
    for name, text in (("eins", "Eins"), ("zwei", "Zwei")):
        with open(os.path.join(commands, name + ".qcm"), "w") as f:
            f.write('MSGBOX("Befehlseingabe", "%s")\n' % text)
    app, log = start(program, scratch)
    try:
        main = wait_started()

        command_window(main)
        key("ctrl+a")
        answer_file("^Befehldatei ausführen", os.path.join(commands, "eins.qcm"),
                    "Strg+A in the command window opened no dialog")
        end_box("^Eins$", "the command file named by its full path did not run")
        command_window(main)
        key("ctrl+a")
        answer_file("^Befehldatei ausführen", "zwei.qcm", "Strg+A opened no dialog again")
        end_box("^Zwei$", "the command file named bare was not taken from the folder of the "
                "last one")

        for name in ("PA", "PB"):
            typed(main, 'HANDLE %s = PLOT(); %s.SETPOS(0, 0); %s.SETSIZE(600, 380); '
                  'MSGBOX("Befehlseingabe", "Neu")' % (name, name, name), "^Neu$")
            activate(main, 300)
            save(main, "^Plot speichern", os.path.join(plots, "eins.qgm") if name == "PA"
                 else "zwei", "[.]qgm$")
        wait_file(os.path.join(plots, "eins.qgm"), "the plot was not saved by its full path")
        wait_file(os.path.join(plots, "zwei.qgm"), "the second plot did not land beside the first "
                  "(in the home folder: %s)" % os.listdir(home))

        # Three fits side by side, each 200 pixels wide: two to save, one to load into.
        made = []
        for name, x in (("FA", 0), ("FB", 200), ("FC", 400)):
            made.append("HANDLE %s = FIT(); %s.SETPOS(%d, 0); %s.SETSIZE(200, 380)"
                        % (name, name, x, name))
            if name != "FC":
                made.append(FIT_DATA % (name, name))
        typed(main, "; ".join(made) + '; MSGBOX("Befehlseingabe", "Fits")', "^Fits$")
        activate(main, 100)
        save(main, "^Fitmodell speichern [(]", os.path.join(fits, "eins.fmo"),
             "^Fitmodell speichern:")
        wait_file(os.path.join(fits, "eins.fmo"), "the fit was not saved by its full path")
        activate(main, 300)
        save(main, "^Fitmodell speichern [(]", "zwei", "^Fitmodell speichern:")
        wait_file(os.path.join(fits, "zwei.fmo"), "the second fit did not land beside the first "
                  "(in the home folder: %s)" % os.listdir(home))
        activate(main, 500)
        focus(main)
        key("alt+d")
        key("l")
        answer_file("^Fitmodell laden", "eins.fmo", "Datei, Fitmodell laden opened no dialog")
        if visible("^Fehler"):
            fail("the fit file named bare could not be read")
    finally:
        stop(app, log)


def main():
    return run(__file__, __doc__, road, "file dialogs start in the last folder of their kind")


if __name__ == "__main__":
    sys.exit(main())
