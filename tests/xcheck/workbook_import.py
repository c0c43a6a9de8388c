#!/usr/bin/env python3
"""A workbook imported as a new user does it: the real program under a virtual X server with the
office that the install script provides (no windows of its own), driven by xdotool's mouse and
keys. The image window of the first start closed by a click, Datei > Import > Excel Arbeitsmappe
from the menu, the workbook (made by openpyxl: sheets "Notiz" and "Messung", titles t and U over
30 rows) named in the file dialog; in the program's own range dialog the sheet "Messung" chosen
by keys and its proposed used range read back through the clipboard; the target data set
confirmed; then the grid opened with Strg+G, and the set written by a command typed into the
command window, so that its values can be compared.

Usage: workbook_import.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool, xclip,
the office, its Python module or openpyxl is missing. Windows are found by their title, polled
with a bounded wait.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
WAIT = 15.0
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


def fail(message):
    print("FAILED: " + message, flush=True)
    print("windows shown: %s" % [xdo("getwindowname", w) for w in visible(".")], flush=True)
    keep = os.environ.get("ORV_XCHECK_KEEP")
    if keep and shutil.which("import"):
        subprocess.run(["import", "-window", "root", os.path.join(keep, "xcheck_failed.png")])
    sys.exit(1)


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def visible(title):
    out = xdo("search", "--onlyvisible", "--name", title)
    return [w for w in out.split() if w]


def wait_for(title, why, wait=WAIT):
    end = time.monotonic() + wait
    while time.monotonic() < end:
        found = visible(title)
        if found:
            return found[0]
        if visible("^Fehler"):
            fail("an error box while waiting for %r: %s" % (title, why))
        time.sleep(0.05)
    fail("no window %r: %s" % (title, why))


def wait_gone(title, why):
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        if not visible(title):
            return
        time.sleep(0.05)
    fail("the window %r stayed: %s" % (title, why))


def wait_file(path, why):
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            time.sleep(0.2)  # written completely: it is renamed into place
            return
        time.sleep(0.05)
    fail("no file %s: %s" % (path, why))


def geometry(window):
    """Position of a window on the screen."""
    values = {}
    for line in xdo("getwindowgeometry", "--shell", window).splitlines():
        name, _, value = line.partition("=")
        values[name] = int(value)
    return values["X"], values["Y"]


def focus(window):
    xdo("windowfocus", "--sync", window)


def click(x, y):
    xdo("mousemove", "--sync", str(x), str(y))
    xdo("click", "1")


def key(*keys):
    xdo("key", "--clearmodifiers", *keys)


def clipboard():
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                          text=True).stdout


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
        main = wait_for("^Orvalis", "the program did not start")
        focus(main)
        left, top = geometry(main)
        # The first start's image window has the menu bar; its close box (top right of the
        # window, below the toolbar) leaves the frame's menus.
        click(left + 625, top + 70)
        # Datei > I&mport > &Excel Arbeitsmappe...
        click(left + 25, top + 8)
        time.sleep(0.3)
        key("m")
        time.sleep(0.2)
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
        # &Arbeitsblatt: the second sheet; &Bereich: its used range, copied out.
        key("alt+a")
        key("Down")
        time.sleep(0.3)
        key("alt+b")
        key("ctrl+a", "ctrl+c")
        time.sleep(0.3)
        proposed = clipboard().strip()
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
        for line in ("HANDLE HD", "HD.SET(DS(1))", 'HD.SAVETXT("%s")' % out):
            xdo("type", "--delay", "2", line)
            key("Return")
        wait_file(out, "the typed SAVETXT wrote nothing (command window not focused?)")
        values = numbers(out)
        expected = [[0.5 * i, 2.0 * i + 0.25] for i in range(30)]
        if values != expected:
            fail("the set holds %s, not t and U of the sheet" % values[:5])
    finally:
        app.terminate()
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
        log.close()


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
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    if not os.environ.get("ORV_XCHECK_INNER"):
        missing = [t for t in ("xvfb-run", "xdotool", "xclip") if not shutil.which(t)]
        if missing:
            print("skipped: %s not installed (scripts/install-deps.sh installs them)"
                  % " and ".join(missing))
            return SKIP
        office = office_missing()
        if office:
            print("skipped: " + office)
            return SKIP
        env = dict(os.environ, ORV_XCHECK_INNER="1")
        return subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                               sys.executable, os.path.abspath(__file__), program],
                              env=env).returncode
    scratch = tempfile.mkdtemp(prefix="orv_xcheck_")
    try:
        road(program, scratch)
    except SystemExit:
        with open(os.path.join(scratch, "orvalis.log")) as log:
            print(log.read()[-3000:])
        raise
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("workbook import by mouse and keys: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
