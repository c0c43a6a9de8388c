#!/usr/bin/env python3
"""A data file's road to a plot as a person takes it: the real program under a virtual X server,
driven by xdotool's keys. A text file named on the command line is imported (its dialog answered
by Return), Ctrl+W from the command window opens the data-set management and leaves the command
window open, and "Plot erstellen" (Ctrl+Shift+P) answered by Return twice makes a plot of the
highlighted data set, whose title the command language shows in a message box's caption.

Usage: views_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or ImageMagick's
import is missing.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import command_window, fail, focus, key, run, start, stop, take_text_import, visible, wait_for, wait_gone, xdo  # noqa: E402

COMMENT_PART = "messung[.]txt"
MANAGEMENT = "^(Datensätze verwalten$|Datensatz [0-9]+: )"  # its caption names the current set


def road(program, scratch):
    data = os.path.join(scratch, "messung.txt")
    with open(data, "w") as f:
        for i in range(30):
            f.write("%g %g\n" % (0.25 * i, math.sin(0.25 * i)))
    app, log = start(program, scratch, data)
    try:
        main = take_text_import()

        # Ctrl+W in the command window is the program's: the management, not "close the child".
        command_window(main)
        key("ctrl+w")
        wait_for(MANAGEMENT, "Ctrl+W in the command window opened no management dialog")
        key("ctrl+w")
        wait_gone(MANAGEMENT, "Ctrl+W again did not close the management dialog")

        # The one data set is highlighted as the dialog opens: Return plots it.
        focus(main)
        key("ctrl+shift+p")
        dialog = wait_for("^Plotkurven auswählen$", "Ctrl+Shift+P opened no plot selection")
        focus(dialog)
        key("Return")
        style = wait_for("^Diagramm erzeugen$", "OK on the highlighted set asked for no diagram")
        focus(style)
        key("Return")
        wait_gone("^Diagramm erzeugen$", "Return did not take the diagram dialog's OK")
        wait_gone("^Plotkurven auswählen$", "the plot selection stayed open")
        for title in ("^Fehler", "^Datensatzauswahl:$"):
            if visible(title):
                fail("an unexpected message %r" % title)

        # The plot (the first plot window) carries the set in its title. The
        # command window is still there: Ctrl+W above has not closed it.
        command_window(main)
        # One line: what is typed while a line runs lands before the next prompt, as in a
        # console without type-ahead.
        xdo("type", "--delay", "2", 'HANDLE P = FIND(2, 1); MSGBOX("Titel", P.GETTITLE())')
        key("Return")
        box = wait_for(COMMENT_PART, "the plot's title names no data set (an empty plot), or "
                       "the command window is gone")
        focus(box)
        key("Return")
        wait_gone(COMMENT_PART, "Return did not end the message box")
    finally:
        stop(app, log)


def main():
    return run(__file__, __doc__, road, "data file to plot by keys")


if __name__ == "__main__":
    sys.exit(main())
