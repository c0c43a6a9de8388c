#!/usr/bin/env python3
"""The help window and the command window as a person uses them together: the real program
under a virtual X server, driven by xdotool's mouse and keys. Ctrl+F1 after MSGBOX in the
command window opens the language reference there; a triple click on the example below copies
it whole, its line break with it, and Ctrl+C, Ctrl+V in the command window and Return run it:
the message box it asks for comes. A click on the help's "Index" tab lets what is typed then
look a word up: HISTOGRAM and Return open its page; one on "Suchen" lets it be searched for:
MSGBOX and Return list the pages holding it.

Usage: help_keys_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or
ImageMagick's import is missing.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import click, command_window, end_box, fail, focus, geometry, key, run, start, stop, wait_for, wait_picture, wait_started, xdo  # noqa: E402

HELP = "^Orvalis-Hilfe"
OUTPUT_PAGE = HELP + " – Ausgabe und Dialoge"
FILTER_PAGE = HELP + " – Glätten, Filter, Histogramme"
LANGUAGE_PAGE = HELP + " – Die Befehlssprache"
PAGE_LEFT = 320  # the page lies right of the tabs, this far into the window at least
INDEX_TAB = (92, 46)  # the middle of the "Index" tab in the help window
SEARCH_TAB = (154, 46)  # the middle of the "Suchen" tab
FIRST_RESULT = (60, 104)  # the first row of the search's results


def first_example(picture, help_box):
    """The box (x0, y0, x1, y1) of the first example shown in the page of the help window, by
    its grey background across the page (a call's grey in the text is far shorter); None when
    the page shows none."""
    width, _, rgb = picture
    left, top, w, h = help_box
    across = (w - PAGE_LEFT) * 2 // 3
    box = None
    for y in range(top + 40, top + h):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        run, longest = 0, None
        for x in range(left + PAGE_LEFT, left + w):
            r, g, b = row[3 * x:3 * x + 3]
            if r == g == b and 230 <= r <= 250:  # the light grey behind the help's examples
                run += 1
                if run >= across and longest is None:
                    longest = x - run + 1
            else:
                run = 0
        if longest is not None:
            box = (longest, y, longest + across, y) if box is None else (box[0], box[1], box[2], y)
        elif box is not None:
            return box
    return box


def road(program, scratch):
    app, log = start(program, scratch)
    try:
        main = wait_started()
        command_window(main)
        xdo("type", "--clearmodifiers", "--delay", "2", "MSGBOX")
        key("ctrl+F1")
        help_window = wait_for(OUTPUT_PAGE, "Ctrl+F1 after MSGBOX did not open its reference")
        help_box = geometry(help_window)
        picture = wait_picture(lambda p: first_example(p, help_box) is not None,
                               "the reference of MSGBOX shows no example")
        x0, y0, _, y1 = first_example(picture, help_box)
        focus(help_window)
        xdo("mousemove", "--sync", str(x0 + 30), str((y0 + y1) // 2))
        xdo("click", "--repeat", "3", "--delay", "80", "1")
        key("ctrl+c")

        # The word typed before goes; the prompt stays.
        command_window(main)
        key(*["BackSpace"] * len("MSGBOX"))
        key("ctrl+v")
        key("Return")
        end_box("^Frage:$", "the example copied by a triple click and pasted with Ctrl+V did "
                "not run on Return")

        # The tab lies where the window lays it out: below the buttons, after "Inhalt".
        focus(help_window)
        left, top, _, _ = geometry(help_window)
        click(left + INDEX_TAB[0], top + INDEX_TAB[1])
        xdo("type", "--clearmodifiers", "--delay", "2", "HISTOGRAM")
        key("Return")
        wait_for(FILTER_PAGE, "what was typed after a click on the \"Index\" tab did not look "
                 "HISTOGRAM up")

        # The search's tab likewise, clicked while the page has the focus: MSGBOX and Return
        # list the pages holding the word, the language's overview first, which a click on its
        # row opens.
        click(left + PAGE_LEFT + 100, top + 200)
        click(left + SEARCH_TAB[0], top + SEARCH_TAB[1])
        xdo("type", "--clearmodifiers", "--delay", "2", "MSGBOX")
        key("Return")
        click(left + FIRST_RESULT[0], top + FIRST_RESULT[1])
        wait_for(LANGUAGE_PAGE, "what was typed after a click on the \"Suchen\" tab did not find "
                 "MSGBOX")
    finally:
        stop(app, log)


def main():
    return run(__file__, __doc__, road, "a help example run in the command window, the index "
               "and the search typed into after a click on their tabs")


if __name__ == "__main__":
    sys.exit(main())
