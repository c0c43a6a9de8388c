#!/usr/bin/env python3
"""The main menu from an image window, as a keyboard user and a mouse user reach it: the real
program under a virtual X server, driven by xdotool's mouse and keys.

Alt typed alone and then a letter opens the bar's popup of that letter; Esc closes it, the bar's
item highlighted in its menu mode, where Alt and a letter open that letter's popup; Esc again
leaves the bar, and at once the next Alt and letter open the next popup, with no click
between, "Bearbeiten" among them although B is also a key of the image window. The image window
takes Alt+D, Alt+A and Alt+F for popups of its own; the first item of its
Alt+D popup, "Datei-Menü", chosen by Down and Return, opens the main menu's "Datei" popup. A
right click on the picture shows the window's menu, whose "Datei-Menü", "Ansicht-Menü" and
"Fenster-Menü", clicked, open the main menu's popup of that letter. The popup that opens is
compared with the one Alt typed alone and the letter open from the menu bar itself.

Usage: image_menu_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or
ImageMagick's import is missing.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import WAIT, click, fail, focus, geometry, highlight_box, key, program_windows, run, screen, start, stop, wait_picture, wait_popup, wait_started, xdo  # noqa: E402

LETTERS = "daf"  # "Datei", "Ansicht", "Fenster"
# Letters of the bar in its order ("Bearbeiten": B is the window's blue channel too), and "Datei"
# once more after them.
BAR_KEYS = "dbafd"
BAR_HEIGHT = 22  # the menu bar's rows at the top of the main window's client area
# The three items in the window's menu, between its last two separators.
ITEMS = {"d": 0, "a": 1, "f": 2}


def close_popups(before, what):
    """Esc for each popup opened since before, each time waiting until one is gone; then one Esc
    more: a popup of the bar closed by Esc leaves the bar highlighted in its menu mode."""
    shown = program_windows() - before
    while shown:
        key("Escape")
        end = time.monotonic() + WAIT
        while len(program_windows() - before) >= len(shown):
            if time.monotonic() > end:
                fail("Esc did not close the popups of %s" % what)
            time.sleep(0.05)
        shown = program_windows() - before
    key("Escape")


def wait_closed(before, what):
    """Waits (bounded) until the popups opened since before are gone."""
    end = time.monotonic() + WAIT
    while program_windows() - before:
        if time.monotonic() > end:
            fail("%s closed no popup" % what)
        time.sleep(0.05)


def into_picture(main):
    """A click into the image window's picture: the keyboard is the window's."""
    left, top, width, height = geometry(main)
    focus(main)
    click(left + width // 2, top + height // 2)


def separators(popup_box):
    """The rows (relative to the popup) of the separator lines of a popup on the screen: rows of
    one grey that spans the popup's inside; waits (bounded) until the popup shows two."""
    x0, y0, w, h = popup_box
    end = time.monotonic() + WAIT
    while True:
        width, _, rgb = screen()
        rows = []
        for y in range(y0 + 1, y0 + h - 1):
            at = (y * width + x0 + 10) * 3
            row = rgb[at:at + (w - 20) * 3]
            first = row[0:3]
            if first != b"\xff\xff\xff" and row == first * (w - 20):
                rows.append(y - y0)
        if len(rows) >= 2 or time.monotonic() > end:
            return rows
        time.sleep(0.1)


def road(program, scratch):
    app, log = start(program, scratch)
    try:
        main = wait_started()
        # The image window the start opens fills the client; its picture has the keyboard.
        into_picture(main)
        # Where the bar's own popups open: Alt typed alone, then the letter, as a quick keyboard
        # user types them one after the other.
        bar_popups = {}
        for n, letter in enumerate(BAR_KEYS):
            before = program_windows()
            key("alt")
            key(letter)
            _, popup = wait_popup(before, "Alt, then %s, after %s," % (letter, BAR_KEYS[:n]))
            if bar_popups.setdefault(letter, popup) != popup:
                fail("Alt, then %s, opened a popup at %s, first at %s"
                     % (letter, popup, bar_popups[letter]))
            close_popups(before, "the bar")
        # One Esc leaves the bar in its menu mode with its item highlighted, as the desktop shows
        # it; Alt there keeps the mode, and the letter then opens its popup: B is the bar's, never
        # the picture's blue channel.
        before = program_windows()
        key("alt")
        key("d")
        wait_popup(before, "Alt, then d")
        key("Escape")
        wait_closed(before, "Esc in the bar's popup")
        _, main_top, _, _ = geometry(main)

        def in_bar(picture):
            return highlight_box(picture, main_top, main_top + BAR_HEIGHT, 12)
        lit = in_bar(wait_picture(in_bar, "after Esc in its popup the bar shows no item "
                                          "highlighted"))
        if lit[0] > bar_popups["d"][0] + 20:
            fail("after Esc in \"Datei\" the bar highlights the item at x %d, \"Datei\" lies "
                 "at %d" % (lit[0], bar_popups["d"][0]))
        key("alt")
        key("b")
        _, popup = wait_popup(before, "Alt, d, Esc, then Alt, b")
        if popup != bar_popups["b"]:
            fail("Alt, d, Esc, then Alt, b opened a popup at %s, the bar's \"Bearbeiten\" lies "
                 "at %s" % (popup, bar_popups["b"]))
        close_popups(before, "\"Bearbeiten\" after Esc and Alt")

        if any(g[1] > main_top + 60 for g in bar_popups.values()):
            fail("the bar's popups do not open below the bar: %s" % bar_popups)
        lefts = [bar_popups[letter][0] for letter in "dbaf"]
        if lefts != sorted(set(lefts)):
            fail("the bar's popups of d, b, a, f do not open left to right: %s" % lefts)

        # Keys: Alt+D is the window's popup (the last Esc gave the picture its keyboard back);
        # its "Datei-Menü" opens the bar's "Datei".
        before = program_windows()
        key("alt+d")
        _, own = wait_popup(before, "Alt+D in the image window")
        if own == bar_popups["d"]:
            fail("Alt+D in the image window opened the bar's \"Datei\", not its own popup")
        shown = program_windows()
        key("Down")
        key("Return")
        _, opened = wait_popup(shown, "\"Datei-Menü\" of Alt+D's popup")
        if opened != bar_popups["d"]:
            fail("\"Datei-Menü\" opened a popup at %s, the bar's \"Datei\" lies at %s"
                 % (opened, bar_popups["d"]))
        close_popups(before, "\"Datei-Menü\"")

        # Mouse: the items of the right click's menu.
        for letter in LETTERS:
            into_picture(main)
            left, top, width, height = geometry(main)
            before = program_windows()
            # Below the left click's place: the pointer moves there.
            xdo("mousemove", "--sync", str(left + width // 2), str(top + height // 2 + 30))
            xdo("click", "3")
            _, menu = wait_popup(before, "a right click on the picture")
            rows = separators(menu)
            if len(rows) < 2:
                fail("the image window's menu shows no separators: %s" % rows)
            upper, lower = rows[-2], rows[-1]
            y = menu[1] + upper + (2 * ITEMS[letter] + 1) * (lower - upper) // 6
            shown = program_windows()
            click(menu[0] + menu[2] // 3, y)
            _, opened = wait_popup(shown, "the menu item of %s" % letter)
            if opened != bar_popups[letter]:
                fail("the menu item of %s opened a popup at %s, the bar's lies at %s"
                     % (letter, opened, bar_popups[letter]))
            close_popups(before, "the menu item of %s" % letter)
    finally:
        stop(app, log)


def main():
    return run(__file__, __doc__, road, "the main menu from an image window",
               tools=("xvfb-run", "xdotool", "import"))


if __name__ == "__main__":
    sys.exit(main())
