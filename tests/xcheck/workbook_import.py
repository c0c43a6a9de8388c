#!/usr/bin/env python3
"""A workbook imported as a new user does it: the real program under a virtual X server with the
office that the install script provides (no windows of its own), driven by xdotool's mouse and
keys. The image window of the first start closed by a click, Datei > Import > Excel Arbeitsmappe
from the menu, the workbook (made by openpyxl: sheets "Notiz" and "Messung", titles t and U over
30 rows) named in the file dialog; in the program's own range dialog the sheet "Messung" chosen
by keys and its proposed used range read back through the clipboard; the target data set
confirmed; then the grid opened with Strg+G, and the set written by a command typed into the
command window, so that its values can be compared.

Usage: workbook_import.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool, ImageMagick's
import, xclip, the office, its Python module or openpyxl is missing. Windows are found by their
title, polled with a bounded wait.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import (WAIT, active_caption, click, fail, focus, geometry, key, program_windows,  # noqa: E402
                     run, stop, visible, wait_file, wait_for, wait_gone, wait_picture, wait_popup,
                     wait_started, xdo)

OFFICE_WAIT = 90.0  # the office's first start
PYTHON = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable

MAKE_WORKBOOK = """
import sys, openpyxl
book = openpyxl.Workbook()
note = book.active
note.title = "Notiz"
note.append(["Messreihe vom Dienstag"])
sheet = book.create_sheet("Messung")
sheet.append(["t", "U"])
for i in range(30):
    sheet.append([0.5 * i, 2.0 * i + 0.25])
book.save(sys.argv[1])
"""


def clipboard():
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                          text=True).stdout


def copied(why):
    """The clipboard's text once the program has put one there (bounded wait): the keys before
    the copy may wait for the office, which takes its time on a busy machine."""
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        text = clipboard().strip()
        if text:
            return text
        time.sleep(0.05)
    fail("nothing on the clipboard: " + why)


def numbers(path):
    rows = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            try:
                rows.append([float(v) for v in line.replace(",", " ").split()])
            except ValueError:
                continue
    return [r for r in rows if len(r) == 2]


def road(program, scratch):
    book = os.path.join(scratch, "messung.xlsx")
    made = subprocess.run([PYTHON, "-c", MAKE_WORKBOOK, book], capture_output=True, text=True)
    if made.returncode != 0:
        fail("openpyxl did not make the workbook: " + made.stderr)
    config = os.path.join(scratch, "config")
    os.mkdir(config)
    env = dict(os.environ, ORVALIS_CONFIG_DIR=config, QT_QPA_PLATFORM="xcb")
    # The office as installed: no word from a script that it would mark ranges itself.
    env.pop("ORVALIS_OFFICE_HEADLESS", None)
    log = open(os.path.join(scratch, "orvalis.log"), "w")
    app = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT, cwd=scratch)
    try:
        main = wait_started()
        focus(main)
        left, top, _, _ = geometry(main)
        # The first start's image window has the menu bar; its close box (top right of the
        # window, below the toolbar) leaves the frame's menus.
        click(left + 625, top + 70)
        wait_picture(lambda picture: active_caption(picture) is None,
                     "the close box left the image window open")
        # Datei > I&mport > &Excel Arbeitsmappe...
        shown = program_windows()
        click(left + 25, top + 8)
        wait_popup(shown, "a click on \"Datei\"")
        shown = program_windows()
        key("m")
        wait_popup(shown, "I&mport in \"Datei\"")
        key("e")
        chooser = wait_for("^Excel Arbeitsmappe importieren", "the menu item did not run "
                           "(still the image window's menu?)")
        focus(chooser)
        xdo("type", "--delay", "2", book)
        key("Return")
        wait_gone("^Excel Arbeitsmappe importieren", "the file dialog did not take the name")

        dialog = wait_for("^Excel Arbeitsmappe einlesen$", "no range dialog: the office without "
                          "windows should offer the choice itself", OFFICE_WAIT)
        if visible("^Fehler") or visible("nicht aktivieren"):
            fail("the office could not be activated")
        focus(dialog)
        # &Arbeitsblatt: the second sheet; &Bereich: its used range, copied out. The program takes
        # the keys in their order, the copy after the office has answered for the sheet.
        key("alt+a")
        key("Down")
        key("alt+b")
        key("ctrl+a", "ctrl+c")
        proposed = copied("Strg+C in the range field")
        if proposed != "A1:B31":
            fail("the range proposed for \"Messung\" is %r, not A1:B31" % proposed)
        key("Return")
        wait_gone("^Excel Arbeitsmappe einlesen$", "OK did not take the range")

        target = wait_for("^Datensatzauswahl", "no choice of the target data set")
        focus(target)
        key("Return")
        wait_gone("^Datensatzauswahl", "the target was not taken")
        for title in ("^Fehler", "^Excel Arbeitsmappe einlesen$", "^Achtung"):
            if visible(title):
                fail("an unexpected window %r after the import" % title)

        # The grid of the set (Strg+G, Datensatz 1 confirmed).
        focus(main)
        key("ctrl+g")
        target = wait_for("^Datensatzauswahl", "Strg+G did not ask for the set")
        focus(target)
        key("Return")
        wait_gone("^Datensatzauswahl", "the grid's set was not taken")

        # The set's values as the program holds them: written by a typed command.
        out = os.path.join(scratch, "werte.txt")
        focus(main)
        click(left + 247, top + 38)  # the command window's toolbar button
        wait_for("^Orvalis", "the program ended")
        time.sleep(0.5)
        # One line: what is typed while a line runs lands before the next prompt.
        xdo("type", "--delay", "2", 'HANDLE HD; HD.SET(DS(1)); HD.SAVETXT("%s")' % out)
        key("Return")
        wait_file(out, "the typed SAVETXT wrote nothing (command window not focused?)")
        values = numbers(out)
        expected = [[0.5 * i, 2.0 * i + 0.25] for i in range(30)]
        if values != expected:
            fail("the set holds %s, not t and U of the sheet" % values[:5])
    finally:
        stop(app, log, 10)


def office_missing():
    programs = [p for p in ("/usr/bin/soffice", "/usr/lib/libreoffice/program/soffice")
                if os.access(p, os.X_OK)]
    if not programs:
        return "soffice is not installed"
    # An office with windows shows the workbook for marking instead of the program's dialog.
    folder = os.path.dirname(os.path.realpath(programs[0]))
    if any(n.startswith("libvclplug_") for n in os.listdir(folder)):
        return "the office has windows: the workbook is marked there, not in the program's dialog"
    for module in ("uno", "openpyxl"):
        if subprocess.run([PYTHON, "-c", "import " + module], capture_output=True).returncode:
            return "python3-%s is not installed" % module
    return ""


def main():
    return run(__file__, __doc__, road, "workbook import by mouse and keys",
               ("xvfb-run", "xdotool", "import", "xclip"), office_missing)


if __name__ == "__main__":
    sys.exit(main())
