#!/usr/bin/env python3
"""Right clicks, the menu key and Ctrl+Return as a person uses them: the real program under a
virtual X server, driven by xdotool's mouse and keys.

In the command window Ctrl+Return breaks the line without running it, so a loop is typed over
several lines; a right click on the selected lines shows the window's own menu, whose "Block
ausführen" (key b) runs them: the loop's sum names the message box it opens. The menu key shows
the same menu, whose "Hilfe" (key h) opens the language reference at the word before the caret.
The toolkit's own edit menu has neither item, so its keys would open nothing.

A right click on a data view, on the main client's background, on a fit window, on an image
window and on a text editor shows each one's own menu (the image window's also by the menu key):
the key of an item that only that menu holds opens its dialog.

A tool of the image window's "Script" menu (Alt, s, l: "&Lupe") prints into the command window;
a statement pasted there next by Ctrl+V runs on Return, on a prompt line of its own: glued to
the tool's output it would be a syntax error.

The children are the program's own widgets, so the active one is found on pictures of the
screen by its caption; a menu is a new small window.

Usage: command_window_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool,
ImageMagick's import or xclip is missing.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import WAIT, active_caption, click, command_window, end_box, fail, focus, geometry, key, program_windows, run, start, stop, take_text_import, wait_for, wait_gone, wait_picture, wait_started, xdo  # noqa: E402

HELP = "^Orvalis-Hilfe"
# The dialogs of items that only one window's menu holds.
DATA_SELECTION = "^Daten und Optionen für Datenansicht wählen$"
MANAGEMENT = "^(Datensätze verwalten$|Datensatz [0-9]+: )"  # its caption names the current set
FIT_MODEL = "^Fitmodell auswählen$"
IMAGE_DESCRIPTION = "^Beschreibung von Bild [0-9]+$"
USER_TITLE = "^Titel für Datenansicht vorgeben"  # the text editor's "Fenstertitel vorgeben"

# The lines of a loop, each but the last ended by Ctrl+Return.
BLOCK = ["V1 = 0; V2 = 0",
         "WHILE (V1 < 3) {",
         "V1 += 1; V2 += V1 }",
         'IF (V2 == 6) { MSGBOX("Block", "Summe sechs") }']


def typed(text):
    xdo("type", "--clearmodifiers", "--delay", "2", text)


def active_child(why, before=None):
    """The box (x0, y0, x1, y1) of the active child's caption; with before, of a child that
    another caption than before says is active (the child active until then still shows its own
    when a new one is slow to come)."""
    return active_caption(wait_picture(lambda p: active_caption(p) not in (None, before), why))


def wait_menu(before, what):
    """Waits for a new small window, the menu, that was not among before."""
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        for w in program_windows() - before:
            _, _, width, height = geometry(w)
            if width < 600 and height < 700:
                return
        time.sleep(0.05)
    fail("%s showed no menu" % what)


def choose(open_menu, item_key, what):
    """Opens a menu by open_menu() and takes the item of item_key once the menu is there."""
    before = program_windows()
    open_menu()
    wait_menu(before, what)
    key(item_key)


def right_click_at(x, y):
    def click():
        xdo("mousemove", "--sync", str(x), str(y))
        xdo("click", "3")
    return click


def below_caption(caption, down=100):
    """A point inside the active child, below the middle of its caption."""
    x0, _, x1, y1 = caption
    return (x0 + x1) // 2, y1 + down


def command_window_road(program, scratch):
    app, log = start(program, scratch)
    try:
        main = wait_started()
        command_window(main)
        for i, line in enumerate(BLOCK):
            typed(line)
            if i + 1 < len(BLOCK):
                key("ctrl+Return")
        # The typed lines, selected from the end back to the start of the first.
        key(*["shift+Up"] * (len(BLOCK) - 1), "shift+Home")
        caption = active_child("the command window shows no active caption")
        choose(right_click_at(*below_caption(caption, 40)), "b", "a right click on the text")
        end_box("^Summe sechs$", "\"Block ausführen\" of a right click did not run the loop "
                "typed with Ctrl+Return (Ctrl+Return ran its lines, or the menu was another)")

        focus(main)
        typed("HISTOGRAM")
        choose(lambda: key("Menu"), "h", "the menu key in the command window")
        wait_for(HELP + " – Glätten, Filter, Histogramme",
                 "\"Hilfe\" of the menu key's menu did not open the reference at HISTOGRAM")
    finally:
        stop(app, log)


def dialog_by_menu(open_menu, item_key, title, what):
    """The item of item_key in the menu that open_menu() shows opens the dialog title; Esc ends
    it."""
    choose(open_menu, item_key, what)
    dialog = wait_for(title, "the menu of %s was not its own" % what)
    focus(dialog)
    key("Escape")
    wait_gone(title, "Esc did not end the dialog chosen in the menu of %s" % what)


def windows_road(program, scratch):
    data = os.path.join(scratch, "messung.txt")
    with open(data, "w") as f:
        for i in range(10):
            f.write("%d %d\n" % (i, i * i))
    app, log = start(program, scratch, data)
    try:
        main = take_text_import()

        # The data view of the imported set; the client's background lies beside it.
        caption = active_child("no data view after the import")
        dialog_by_menu(right_click_at(*below_caption(caption)), "u", DATA_SELECTION,
                       "the data view")
        left, top, width, _ = geometry(main)
        dialog_by_menu(right_click_at(left + (caption[2] + width) // 2, caption[3] + 100), "w",
                       MANAGEMENT, "the main client's background")

        focus(main)
        key("ctrl+shift+f")
        caption = active_child("Ctrl+Shift+F opened no fit window", caption)
        dialog_by_menu(right_click_at(*below_caption(caption)), "m", FIT_MODEL,
                       "the fit window")

        focus(main)
        key("ctrl+shift+i")
        caption = active_child("Ctrl+Shift+I opened no image window", caption)
        dialog_by_menu(right_click_at(*below_caption(caption)), "c", IMAGE_DESCRIPTION,
                       "the image window")
        focus(main)
        dialog_by_menu(lambda: key("Menu"), "c", IMAGE_DESCRIPTION,
                       "the menu key in the image window")

        focus(main)
        key("ctrl+shift+e")
        caption = active_child("Ctrl+Shift+E opened no text editor", caption)
        dialog_by_menu(right_click_at(*below_caption(caption)), "i", USER_TITLE,
                       "the text editor")
    finally:
        stop(app, log)


def tool_output_road(program, scratch):
    # The tool folder of a system folder of the check's own, beside the factory settings.
    system = os.path.join(scratch, "system")
    os.makedirs(os.path.join(system, "tools"))
    factory = os.path.join(os.path.dirname(program), "share", "orvalis", "Orvalis.ini")
    if os.path.exists(factory):
        shutil.copy(factory, system)
    with open(os.path.join(system, "tools", "Bild-Lupe.qcm"), "w") as f:
        f.write("PRINT(300)\n")
    os.environ["ORVALIS_SYSTEM_DIR"] = system
    try:
        app, log = start(program, scratch)
    finally:
        del os.environ["ORVALIS_SYSTEM_DIR"]
    try:
        main = wait_started()
        focus(main)
        left, top, width, _ = geometry(main)
        click(left + width // 3, top + 150)  # the picture of the empty image window
        choose(lambda: key("alt", "s"), "l", "Alt, then s in the image window")
        # The tool's run makes the command window; Ctrl+Shift+B brings it up active.
        caption = active_child("the image window shows no active caption")
        command_window(main)
        active_child("Ctrl+Shift+B did not bring the command window up", caption)
        # xclip stays to serve the clipboard; it ends with the X server, silently.
        subprocess.run(["xclip", "-selection", "clipboard"], input=b'MSGBOX("Zeile", "frei")\n',
                       stderr=subprocess.DEVNULL, check=True)
        key("ctrl+v")
        key("Return")
        end_box("^frei$", "a statement pasted after a tool's output did not run on its own line")
    finally:
        stop(app, log)


def road(program, scratch):
    command_window_road(program, scratch)
    windows_road(program, scratch)
    tool_output_road(program, scratch)


def main():
    return run(__file__, __doc__, road, "right clicks, the menu key and Ctrl+Return",
               tools=("xvfb-run", "xdotool", "import", "xclip"))


if __name__ == "__main__":
    sys.exit(main())
