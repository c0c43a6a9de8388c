#!/usr/bin/env python3
"""The ways into the help a person reaches for first: the real program under a virtual X server,
driven by xdotool's mouse and keys. A right click on a field of the text import (started by a
data file on the command line) and on a field of the data-set management shows the field's
pop-up text, never an error box; F1 on the highlighted "Datei-Info" of the open "Datei" menu opens
that item's place in the menu pages; Ctrl+F1 with the caret after HISTOGRAM in the command window
opens the language reference at HISTOGRAM. The help window names the page it shows in its title.

Usage: help_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or ImageMagick's
import is missing.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import WAIT, command_window, fail, focus, geometry, key, program_windows, run, start, stop, visible, wait_for, wait_gone, xdo  # noqa: E402

IMPORT_DIALOG = "^Datei im Textformat laden$"
IMPORT_DLU = (310, 187)  # the template's client size in dialog units
MANAGEMENT = "^(Datensätze verwalten$|Datensatz [0-9]+: )"  # its caption names the current set
MANAGEMENT_DLU = (460, 230)
HELP = "^Orvalis-Hilfe"


def right_click_shows_popup(dialog, dlu_size, x, y, what):
    """A right click at a point (in dialog units) of the dialog: a new small window, the pop-up
    text, comes and Esc takes it away; an error box fails the check."""
    before = program_windows()
    left, top, width, height = geometry(dialog)
    xdo("mousemove", "--sync", str(left + round(x * width / dlu_size[0])),
        str(top + round(y * height / dlu_size[1])))
    xdo("click", "3")
    end = time.monotonic() + WAIT
    popup = None
    while time.monotonic() < end and popup is None:
        if visible("^Fehler"):
            fail("a right click on %s showed an error box" % what)
        for w in program_windows() - before:
            _, _, w_width, w_height = geometry(w)
            if w_width < 600 and w_height < 500:
                popup = w
        time.sleep(0.05)
    if popup is None:
        fail("a right click on %s showed no pop-up text" % what)
    key("Escape")
    end = time.monotonic() + WAIT
    while popup in program_windows():
        if time.monotonic() > end:
            fail("Esc left the pop-up text of %s open" % what)
        time.sleep(0.05)


def road(program, scratch):
    data = os.path.join(scratch, "messung.txt")
    with open(data, "w") as f:
        for i in range(10):
            f.write("%d %d\n" % (i, i * i))
    app, log = start(program, scratch, data)
    try:
        main = wait_for("^Orvalis", "the program did not start")
        dialog = wait_for(IMPORT_DIALOG, "the text import did not ask")
        focus(dialog)
        right_click_shows_popup(dialog, IMPORT_DLU, 105, 150, '"Kommentarzeilen"')
        right_click_shows_popup(dialog, IMPORT_DLU, 273, 32, '"Spalte X"')
        focus(dialog)
        key("Return")
        wait_gone(IMPORT_DIALOG, "Return did not take the import dialog's Ok")

        command_window(main)
        key("ctrl+w")
        manage = wait_for(MANAGEMENT, "Ctrl+W in the command window opened no management")
        focus(manage)
        right_click_shows_popup(manage, MANAGEMENT_DLU, 184, 211, '"Kurve"')
        focus(manage)
        key("ctrl+w")
        wait_gone(MANAGEMENT, "Ctrl+W again did not close the management dialog")

        # "Datei" opens with its first item, the project popup, highlighted; Down moves to
        # "Datei-Info", whose place in the menu pages F1 opens.
        focus(main)
        key("alt+d")
        key("Down")
        key("F1")
        wait_for(HELP + " – Menüs des Hauptfensters$",
                 "F1 on the highlighted menu item opened no menu page")
        if visible(HELP + " – Orvalis-Hilfe: Inhalt$"):
            fail("F1 in the open menu showed the contents")

        command_window(main)
        xdo("type", "--clearmodifiers", "--delay", "2", "HISTOGRAM")
        key("ctrl+F1")
        wait_for(HELP + " – Glätten, Filter, Histogramme",
                 "Ctrl+F1 after HISTOGRAM did not open the language reference")
        help_window = visible(HELP)[0]
        left, top, width, height = geometry(help_window)
        if left < 0 or top < 0 or left + width > 1280 or top + height > 1024:
            fail("the help window does not lie on the screen: %s" % ((left, top, width, height),))
    finally:
        stop(app, log)


def main():
    return run(__file__, __doc__, road, "help by mouse and keys")


if __name__ == "__main__":
    sys.exit(main())
