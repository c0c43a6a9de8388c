"""What the X checks share: windows found by title through xdotool with bounded waits, the mouse
and keys, and the run of a check under xvfb-run (exit 77, skipped, where a tool is missing).
Nothing sleeps for a fixed time to let the program catch up."""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
# Seconds a window may take to come or go: a bound for a check that hangs, which a busy machine
# (the whole suite side by side with other work) must never reach.
WAIT = 60.0


def fail(message):
    print("FAILED: " + message, flush=True)
    print("windows shown: %s" % [xdo("getwindowname", w) for w in visible(".")], flush=True)
    # ORV_XCHECK_KEEP=folder keeps a picture of the screen for a look.
    keep = os.environ.get("ORV_XCHECK_KEEP")
    if keep and shutil.which("import"):
        subprocess.run(["import", "-window", "root", os.path.join(keep, "xcheck_failed.png")])
    sys.exit(1)


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def visible(title):
    """The ids of the visible windows whose title matches the regular expression."""
    out = xdo("search", "--onlyvisible", "--name", title)
    return [w for w in out.split() if w]


def program_windows():
    """The ids of every visible window, pop-ups without a title among them."""
    out = xdo("search", "--onlyvisible", "--classname", ".")
    return set(w for w in out.split() if w)


def wait_for(title, why, wait=WAIT):
    end = time.monotonic() + wait
    while time.monotonic() < end:
        found = visible(title)
        if found:
            return found[0]
        if not title.startswith("^Fehler") and visible("^Fehler"):
            fail("an error box while waiting for %r: %s" % (title, why))
        time.sleep(0.05)
    fail("no window %r: %s" % (title, why))


def end_box(title, why):
    """Waits for a message box captioned title and ends it with Return."""
    box = wait_for(title, why)
    focus(box)
    key("Return")
    wait_gone(title, "Return did not end the box %r" % title)


def wait_popup(before, what):
    """The geometry of a new small window, the popup, that was not among before."""
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        for w in program_windows() - before:
            g = geometry(w)
            if g[2] < 700 and g[3] < 900:
                return w, g
        time.sleep(0.05)
    fail("%s showed no popup" % what)


def wait_gone(title, why):
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        if not visible(title):
            return
        time.sleep(0.05)
    fail("the window %r stayed: %s" % (title, why))


def wait_file(path, why):
    """Waits (bounded) for a file the program writes."""
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            time.sleep(0.2)  # written completely: it is renamed into place
            return
        time.sleep(0.05)
    fail("no file %s: %s" % (path, why))


def settings_dwords(config, section):
    """The DWORD values of a section of the settings file in the folder config, as the file holds
    them now, by name; empty when there is no file or no such section."""
    try:
        with open(os.path.join(config, "registry.ini"), encoding="utf-8") as f:
            text = f.read()
    except FileNotFoundError:
        return {}
    found = re.search(r"^\[%s\]\n((?:[^\[\n].*\n|\n)*)" % re.escape(section), text, re.M)
    return {m.group(1): int(m.group(2))
            for m in re.finditer(r"^([^=\n]+)=dword:(-?\d+)$", found.group(1) if found else "",
                                 re.M)}


def write_fits16(path, width, height, data, unsigned=True):
    """A FITS file of 16-bit pixels: data holds their big-endian words row by row; unsigned
    frames declare the offset 32768 (the words are then the values less 32768)."""
    cards = ["SIMPLE  =                    T", "BITPIX  =                   16",
             "NAXIS   =                    2", "NAXIS1  = %20d" % width, "NAXIS2  = %20d" % height]
    if unsigned:
        cards += ["BZERO   =                32768", "BSCALE  =                    1"]
    header = "".join(c.ljust(80) for c in cards + ["END"])
    header = header.ljust((len(header) + 2879) // 2880 * 2880)
    with open(path, "wb") as f:
        f.write(header.encode("ascii") + bytes(data) + b"\0" * (-len(data) % 2880))


def geometry(window):
    """Position and size of a window's client area on the screen."""
    values = {}
    for line in xdo("getwindowgeometry", "--shell", window).splitlines():
        name, _, value = line.partition("=")
        values[name] = int(value)
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


def client_geometry(window):
    """Position and size of a window's client area on the screen, from xwininfo: xdotool counts
    the offset of a window manager's frame twice."""
    out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    values = {}
    for name, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                        ("w", "Width"), ("h", "Height")):
        found = re.search(r"^\s*%s:\s*(-?\d+)" % label, out, re.M)
        if not found:
            fail("no geometry of window %s from xwininfo: %r" % (window, out))
        values[name] = int(found.group(1))
    return values["x"], values["y"], values["w"], values["h"]


def start_wm():
    """Openbox on the virtual screen; answers its process once it manages windows."""
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        # The window manager announces itself on the root window.
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
                             text=True).stdout
        if "window id" in out:
            return wm
        time.sleep(0.05)
    wm.kill()
    fail("openbox did not start")


def activate(window):
    """The window brought to the front with the keyboard, as a task bar does: the window manager
    is asked, and the keys it binds (Alt+F4) act on the window it holds active."""
    xdo("windowactivate", "--sync", window)


def end_by_keys(app, window):
    """Alt+F4 to the window (the window manager's close), then the program's end."""
    activate(window)
    key("alt+F4")
    try:
        app.wait(WAIT)
    except subprocess.TimeoutExpired:
        fail("Alt+F4 did not end the program")


def alt_drag(window, dx, dy):
    """Alt and the left button dragged from the middle of the window: the window manager moves
    the window by (dx, dy)."""
    activate(window)
    x, y, w, h = client_geometry(window)
    xdo("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    xdo("keydown", "alt")
    xdo("mousedown", "1")
    for step in range(1, 6):
        xdo("mousemove", "--sync", str(x + w // 2 + dx * step // 5), str(y + h // 2 + dy * step // 5))
    xdo("mouseup", "1")
    xdo("keyup", "alt")


def focus(window):
    # Without a window manager nobody gives a new window the keyboard: do what one would.
    xdo("windowfocus", "--sync", window)


def click(x, y):
    """One click at (x, y), never the second half of a double click: a click where the pointer
    already is follows the last one soon enough on a quick machine (a double click on a picture
    fits its window to the image), so the pointer leaves the place and comes back first, which
    ends the double click."""
    # A synchronous move to where the pointer already is waits for a motion that never comes.
    here = dict(line.partition("=")[::2] for line in xdo("getmouselocation", "--shell").split())
    if (here.get("X"), here.get("Y")) == (str(x), str(y)):
        xdo("mousemove", "--sync", str(x + 20 if x < 20 else x - 20), str(y))
    xdo("mousemove", "--sync", str(x), str(y))
    xdo("click", "1")


def screen():
    """A picture of the whole screen: width, height and its pixels as bytes, 3 a pixel."""
    width, height = (int(v) for v in xdo("getdisplaygeometry").split())
    rgb = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                         capture_output=True).stdout
    if len(rgb) != width * height * 3:
        fail("no picture of the screen from import")
    return width, height, rgb


def active_caption(picture):
    """The box (x0, y0, x1, y1) of the rows that hold a long run of the highlight blue: the
    caption of the active child (the toolbar's blue icons are far shorter)."""
    return highlight_box(picture, 0, picture[1], 120)


def highlight_box(picture, top, bottom, shortest):
    """The box (x0, y0, x1, y1) of the runs of the highlight blue at least shortest pixels long in
    the rows from top to bottom (excluded); None without one."""
    width, height, rgb = picture
    box = None
    for y in range(max(top, 0), min(bottom, height)):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        run = 0
        for x in range(width + 1):
            blue = x < width and row[3 * x + 2] > 150 and row[3 * x + 2] - row[3 * x] > 100
            if blue:
                run += 1
                continue
            if run >= shortest:
                x0, x1 = x - run, x - 1
                box = (x0, y, x1, y) if box is None else (
                    min(box[0], x0), box[1], max(box[2], x1), y)
            run = 0
    return box


def wait_picture(test, why):
    """Takes pictures of the screen until test(picture) holds (bounded); answers the picture. why
    is the failure's text, or a function that makes it from the last picture."""
    end = time.monotonic() + WAIT
    while True:
        picture = screen()
        if test(picture):
            return picture
        if time.monotonic() >= end:
            fail(why(picture) if callable(why) else why)
        time.sleep(0.1)


def changed_box(before, after):
    """The box (x0, y0, x1, y1) of the pixels that differ between two pictures of the screen; None
    where none does."""
    width, height, a = before
    b = after[2]
    row = width * 3
    box = None
    for y in range(height):
        old, new = a[y * row:(y + 1) * row], b[y * row:(y + 1) * row]
        if old == new:
            continue
        bits = int.from_bytes(old, "big") ^ int.from_bytes(new, "big")
        first = row - (bits.bit_length() + 7) // 8
        last = row - 1 - ((bits & -bits).bit_length() - 1) // 8
        x0, x1 = first // 3, last // 3
        box = (x0, y, x1, y) if box is None else (min(box[0], x0), box[1], max(box[2], x1), y)
    return box


def is_caret(box):
    """Whether the pixels that changed fit a blinking text caret: a thin upright line."""
    return box is not None and box[2] - box[0] < 3 and box[3] - box[1] < 40


def wait_still(why):
    """Takes pictures of the screen until two in a row are the same but for a blinking caret
    (bounded): a window just shown may still be laying itself out, and a click would land where a
    control has not come yet. The caret turns on and off every half second, so on a busy machine,
    where a picture takes longer, nearly every two pictures would differ by it."""
    end = time.monotonic() + WAIT
    last = screen()
    while True:
        time.sleep(0.1)
        picture = screen()
        if picture[2] == last[2] or is_caret(changed_box(last, picture)):
            return picture
        if time.monotonic() >= end:
            fail(why)
        last = picture


def wait_started(why="the program did not start"):
    """Waits for the main window and then for the empty image window its start opens, shown
    active: the start posts that step, and a key typed or a click made before it ran would reach
    a window it then covers. Answers the main window."""
    main = wait_for("^Orvalis", why)
    wait_picture(lambda picture: active_caption(picture) is not None,
                 "%s: no active window in its client area" % why)
    return main


def take_text_import():
    """Waits for the main window of a program started with a text data file and takes the text
    import's dialog by Return: the file becomes a data set. Answers the main window."""
    main = wait_for("^Orvalis", "the program did not start")
    dialog = wait_for("^Datei im Textformat laden$", "the text import did not ask")
    focus(dialog)
    key("Return")
    wait_gone("^Datei im Textformat laden$", "Return did not take the import dialog's Ok")
    return main


def key(*keys):
    xdo("key", "--clearmodifiers", *keys)


def start(program, scratch, *args):
    """Starts the program with its own settings folder in scratch, its output in the log that
    run() prints when the check fails; answers the process and the open log."""
    config = os.path.join(scratch, "config")
    os.makedirs(config, exist_ok=True)  # a second start keeps the settings of the first
    env = dict(os.environ, ORVALIS_CONFIG_DIR=config, QT_QPA_PLATFORM="xcb")
    log = open(os.path.join(scratch, "orvalis.log"), "w")
    app = subprocess.Popen([program, *args], env=env, stdout=log, stderr=subprocess.STDOUT,
                           cwd=scratch)
    return app, log


def list_frames(main, folder, names):
    """Ctrl+O in the image window that the first start opens: the frames' folder and names typed
    into "Bilder auswählen"."""
    focus(main)
    # The image window fills the client area. A click on its title bar leaves the keyboard with
    # the MDI client, not the picture: Ctrl+O is the image window's all the same, as its menu
    # shows.
    left, top, width, _ = geometry(main)
    click(left + width // 3, top + 70)
    key("ctrl+o")
    chooser = wait_for("^Bilder auswählen$", "Ctrl+O in the image window")
    if visible("^Hinweis:$"):
        fail("Ctrl+O in the image window answered with the frame's notice")
    focus(chooser)
    xdo("type", "--delay", "2", folder + "/")
    key("Return")
    xdo("type", "--delay", "2", " ".join('"%s"' % n for n in names))
    key("Return")
    wait_gone("^Bilder auswählen$", "the file dialog did not take the names")


def write_fits(path, width, height, pixels):
    """A 16-bit grey FITS image of the pixels (0..65535, row after row)."""
    words = struct.pack(">%dh" % len(pixels), *[v - 32768 for v in pixels])
    write_fits16(path, width, height, words)


def command_window(main):
    """Ctrl+Shift+B brings the command window with its input line focused (a plot window takes
    Ctrl+B for its labels)."""
    focus(main)
    key("ctrl+shift+b")


def stop(app, log, wait=5):
    """Ends the program (killed when it does not go) and closes its log."""
    app.terminate()
    try:
        app.wait(wait)
    except subprocess.TimeoutExpired:
        app.kill()
    log.close()


def private_home(folder):
    """Points the home, its configuration and caches and the temporary folder into folder."""
    for name, sub in (("HOME", "home"), ("TMPDIR", "tmp"), ("XDG_CONFIG_HOME", "home/.config"),
                      ("XDG_CACHE_HOME", "home/.cache"), ("XDG_DATA_HOME", "home/.local/share")):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
        os.environ[name] = os.path.join(folder, sub)


def wait_unused(folder):
    """Waits (bounded) until no process names the folder on its command line: an office that the
    program started may still be ending and would write its profile there again."""
    needle = folder.encode()
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        busy = False
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    busy = needle in f.read()
            except OSError:
                continue
            if busy:
                break
        if not busy:
            return
        time.sleep(0.1)


def run(script, doc, road, passed, tools=("xvfb-run", "xdotool", "import"), why_not=None):
    """The check's main: outside, skips where a tool is missing (or why_not() names a reason) and
    runs script again under xvfb-run; inside, runs road(program, scratch) in a scratch folder and
    prints the program's log when it fails."""
    if len(sys.argv) != 2:
        print(doc)
        return 2
    program = os.path.abspath(sys.argv[1])
    if not os.environ.get("ORV_XCHECK_INNER"):
        # What the checks of tools and the virtual X server leave in a home goes with this folder.
        outer = tempfile.mkdtemp(prefix="orv_xcheck_")
        try:
            private_home(outer)
            return outside(script, program, tools, why_not)
        finally:
            shutil.rmtree(outer, ignore_errors=True)
    scratch = tempfile.mkdtemp(prefix="orv_xcheck_")
    # The program's home and temporary files (file-dialog history, office profile, caches) stay
    # in the scratch folder, which goes with the check.
    private_home(scratch)
    try:
        road(program, scratch)
    except SystemExit:
        with open(os.path.join(scratch, "orvalis.log")) as log:
            print(log.read()[-3000:])
        raise
    finally:
        wait_unused(scratch)
        shutil.rmtree(scratch, ignore_errors=True)
    print(passed + ": passed")
    return 0


def free_display():
    """A display number that no X server holds, spread by the process id: xvfb-run -a takes the
    lowest free one, which checks started side by side would both take."""
    for i in range(1000):
        n = 100 + (os.getpid() + i) % 1000
        held = ("/tmp/.X%d-lock" % n, "/tmp/.X11-unix/X%d" % n)
        if not any(os.path.exists(f) for f in held):
            return n
    fail("no free display number")


def outside(script, program, tools, why_not):
    """Skips where a tool is missing, else runs the script again under xvfb-run."""
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        print("skipped: %s not installed (scripts/install-deps.sh installs them)"
              % " and ".join(missing))
        return SKIP
    reason = why_not() if why_not else ""
    if reason:
        print("skipped: " + reason)
        return SKIP
    env = dict(os.environ, ORV_XCHECK_INNER="1")
    # -noreset: the server would reset whenever its last client left (each xdotool call is one),
    # and a program connecting during the reset finds no display.
    return subprocess.run(["xvfb-run", "-n", str(free_display()), "-s",
                           "-screen 0 1280x1024x24 -noreset",
                           sys.executable, os.path.abspath(script), program],
                          env=env).returncode
