#!/usr/bin/env python3
"""A click on a covered child's caption as a person makes it: the real program under a virtual X
server. A plot made by a statement typed in the command window is shown over it while the command
window keeps the activation; a click on the part of the command window's caption that is still
visible brings the command window to the front again (its white text area shows where the plot
lay), and what is typed next runs there.

The children are the program's own widgets, so the caption (the active one drawn in the
highlight colour) and the covering are read from pictures of the screen.

Usage: caption_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or
ImageMagick's import is missing.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import active_caption, click, command_window, end_box, fail, focus, geometry, key, run, start, stop, wait_picture, wait_started, xdo  # noqa: E402


def white_share(picture, area):
    """The share of pure white pixels in the area (x0, y0, x1, y1)."""
    width, _, rgb = picture
    x0, y0, x1, y1 = area
    white = total = 0
    for y in range(y0, y1):
        row = rgb[(y * width + x0) * 3:(y * width + x1) * 3]
        total += x1 - x0
        white += sum(1 for i in range(0, len(row), 3) if row[i:i + 3] == b"\xff\xff\xff")
    return white / total


def run_typed(line, title, why):
    """Types a statement line that answers with a message box captioned title, waits for the
    box and ends it."""
    xdo("type", "--delay", "2", line)
    key("Return")
    end_box(title, why)


def road(program, scratch):
    app, log = start(program, scratch)
    try:
        main = wait_started()
        left, _, _, height = geometry(main)
        command_window(main)
        run_typed('MSGBOX("Befehlseingabe", "Bereit")', "^Bereit$",
                  "the command window did not run a typed statement")
        focus(main)

        # A picture may catch the screen half drawn: each wait takes pictures until all that it
        # looks for is there.
        def text_area(p):
            """The left half of the command window's text area, below its active caption, when
            it is drawn (white)."""
            caption = active_caption(p)
            if not caption:
                return None
            x0, _, x1, y1 = caption
            area = (x0 + 10, y1 + 15, (x0 + x1) // 2 - 10, y1 + 110)
            return area if white_share(p, area) >= 0.5 else None

        picture = wait_picture(text_area, "no active child's caption with its text area below")
        area = text_area(picture)
        x0, y0, x1, y1 = active_caption(picture)
        middle = (x0 + x1) // 2

        # The new plot covers the command window's left half, caption included, and stays
        # behind the activation: the command window's caption is still drawn active.
        xdo("type", "--delay", "2",
            "HANDLE P = PLOT(); P.SETPOS(0, 0); P.SETSIZE(%d, %d)" % (middle - left, height))
        key("Return")

        def plot_over(p):
            caption = active_caption(p)
            return white_share(p, area) < 0.05 and caption and caption[0] > middle - 20

        covered = wait_picture(plot_over, "the plot did not cover the command window's left half "
                               "with its caption, or took the activation")
        caption = active_caption(covered)

        # The visible rest of the caption, clear of the window buttons at its right end.
        click(caption[0] + 30, (y0 + y1) // 2)
        wait_picture(lambda p: white_share(p, area) > 0.5,
                     "a click on the command window's caption left the plot in front")
        run_typed('MSGBOX("Befehlseingabe", "Vorn")', "^Vorn$",
                  "the command window in front does not take the keys")
    finally:
        stop(app, log)


def main():
    return run(__file__, __doc__, road, "a click on a covered caption",
               tools=("xvfb-run", "xdotool", "import"))


if __name__ == "__main__":
    sys.exit(main())
