#!/usr/bin/env python3
"""A column of numbers typed into a data-entry window as a person types them: the real program
under a virtual X server, driven by xdotool's keys. A text file named on the command line is
imported (its dialog answered by Return), Ctrl+G opens the data-entry window of its set, one
click puts the editor on Y[0], and from there on only keys: numbers typed and moved on with
Down, with Return and with Tab, each landing in the cell the editor moved to. Alt+O ("&Ok")
takes the data over into the set, and the command language shows every value of the set in a
message box's caption.

Usage: grid_entry_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or
ImageMagick's import is missing.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import active_caption, click, command_window, end_box, focus, key, run, start, stop, take_text_import, wait_for, wait_gone, wait_picture, wait_still, xdo  # noqa: E402

ROWS = 10
# Typed values and the keys that move on after each: Down stays in the column, Return and Tab
# go to the next column and from the last one to the first of the next row.
TYPED = [("11", "Down"), ("22", "Down"), ("33", "Down"),
         ("44", "Return"), ("55", "Return"), ("66", "Return"),
         ("77", "Tab"), ("88", "Tab"), ("99", "Tab")]
# The cells (column, row) they land in, starting at Y[0].
CELLS = [("Y", 0), ("Y", 1), ("Y", 2), ("Y", 3), ("X", 4), ("Y", 4), ("X", 5), ("Y", 5),
         ("X", 6)]


def typed(text):
    xdo("type", "--delay", "40", text)


def road(program, scratch):
    data = os.path.join(scratch, "messung.txt")
    with open(data, "w") as f:
        for i in range(ROWS):
            f.write("%d %d\n" % (i, 1000 + i))
    app, log = start(program, scratch, data)
    try:
        main = take_text_import()

        # The data view of the imported set is active; Ctrl+G asks which set to edit.
        view = active_caption(wait_picture(lambda p: active_caption(p) is not None,
                                           "no data view after the import"))
        focus(main)
        key("ctrl+g")
        choice = wait_for("^Datensatzauswahl$", "Ctrl+G did not ask for the data set")
        focus(choice)
        key("Return")
        wait_gone("^Datensatzauswahl$", "Return did not choose the data set")
        caption = active_caption(wait_picture(
            lambda p: active_caption(p) not in (None, view), "Ctrl+G opened no data-entry window"))

        # Y[0]: the second column, the first row below the column titles, once the window has
        # laid out its grid.
        caption = active_caption(wait_still("the data-entry window did not settle"))
        x0, _, _, y1 = caption
        click(x0 + 235, y1 + 25)
        for text, move in TYPED:
            typed(text)
            key(move)
        # "&Ok" takes the data over into the set and closes the window.
        key("alt+o")

        command_window(main)
        cells = ", ".join("%s1[%d]" % cell for cell in CELLS)
        typed('MSGBOX("Werte", FORMAT("%s", %s))' % (" ".join(["%g"] * len(CELLS)), cells))
        key("Return")
        expected = " ".join(text for text, _ in TYPED)
        end_box("^%s$" % expected, "the data set does not hold every typed value in its cell "
                "(keys typed after Down, Return or Tab did not reach the editor)")
    finally:
        stop(app, log)


def main():
    return run(__file__, __doc__, road, "a column typed into the data-entry grid")


if __name__ == "__main__":
    sys.exit(main())
