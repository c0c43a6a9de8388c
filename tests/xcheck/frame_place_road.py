#!/usr/bin/env python3
"""The main window's saved place, as the real program keeps it under a window manager (openbox)
that frames it with a title bar.

Started maximised and ended by Alt+F4, three times in a row, the program keeps the normal place
it was given: X, Y, W and H of section "Frame" stay as the first start left them, and the window
un-maximised by a double click on its title bar comes back with its frame at that place. A place
saved above the screen comes back where the title bar can be reached. Two programs each moved in
another way (one only across, the other down and larger) and ended one after the other leave the
whole place of the one that ended last, never a mix of both.

Usage: frame_place_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool,
ImageMagick's import, openbox, xprop or xwininfo is missing.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import WAIT, activate, alt_drag, client_geometry, end_by_keys, fail, highlight_box, key, run, settings_dwords, start, start_wm, visible, wait_picture, xdo  # noqa: E402

SCREEN = (1280, 1024)


def frame_values(config):
    """Z, X, Y, W and H of section Frame as the file holds them now (None where one is missing)."""
    values = settings_dwords(config, "Frame")
    return {name: values.get(name) for name in "ZXYWH"}


def write_frame(config, values):
    """Sets values of section Frame in the settings file (the file the first start wrote)."""
    path = os.path.join(config, "registry.ini")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for name, value in values.items():
        text, count = re.subn(r"(^\[Frame\]\n(?:[^\[\n].*\n|\n)*?)^%s=dword:-?\d+$" % name,
                              r"\g<1>%s=dword:%d" % (name, value), text, count=1, flags=re.M)
        if count != 1:
            fail("no value %s in section Frame of %s" % (name, path))
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main_window(others=()):
    """The main window of the program just started (not one of others), once its start is
    through: the empty image window that the start opens shows its active caption in the client
    area (keys typed before would reach a window the start then covers)."""
    end = time.monotonic() + WAIT
    while True:
        found = [w for w in visible("^Orvalis") if w not in others]
        if found:
            break
        if time.monotonic() > end:
            fail("no main window")
        time.sleep(0.05)
    window = found[0]

    def started(picture):
        x, y, w, h = client_geometry(window)
        box = highlight_box(picture, y + 30, y + h, 120)
        return box is not None and x <= box[0] < x + w
    wait_picture(started, "the program did not start: no active window in its client area")
    return window


def wait_geometry(window, test, why):
    """Waits (bounded) until test(geometry of the window's client area) holds; answers it."""
    end = time.monotonic() + WAIT
    while True:
        g = client_geometry(window)
        if test(g):
            return g
        if time.monotonic() > end:
            fail("%s: the main window lies at %s" % (why, g))
        time.sleep(0.05)


def maximised(g):
    return g[2] > SCREEN[0] - 40 and g[3] > SCREEN[1] - 120


def title_bar(window):
    """A point on the title bar above the window's client area."""
    x, y, w, _ = client_geometry(window)
    return x + w // 2, y - 8


def double_click(x, y):
    xdo("mousemove", "--sync", str(x), str(y))
    xdo("click", "--repeat", "2", "--delay", "80", "1")


def unmaximise(window):
    double_click(*title_bar(window))
    return wait_geometry(window, lambda g: not maximised(g), "a double click on the title bar")


def one_run(program, scratch, act=None, shown=maximised):
    """Starts the program, waits for its main window shown (maximised unless shown tells
    otherwise), runs act(window), ends it by Alt+F4; answers section Frame as the run left it."""
    app, log = start(program, scratch)
    try:
        window = main_window()
        wait_geometry(window, shown, "the start")
        if act:
            act(window)
        end_by_keys(app, window)
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()
        log.close()
    return frame_values(os.path.join(scratch, "config"))


def extents(window):
    """The edges (left, right, top, bottom) of the window manager's frame around the window."""
    end = time.monotonic() + WAIT
    while True:
        out = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], capture_output=True,
                             text=True).stdout
        found = [int(v) for v in re.findall(r"-?\d+", out.partition("=")[2])]
        if len(found) == 4:
            return found
        if time.monotonic() > end:
            fail("no frame extents of the main window: %r" % out)
        time.sleep(0.05)


def outer_size(window):
    """Width and height of the window with its frame."""
    _, _, w, h = client_geometry(window)
    left, right, top, bottom = extents(window)
    return w + left + right, h + top + bottom


def wait_framed_at(window, place, when):
    """Waits (bounded) until the window's frame lies at X, Y of place and measures its W x H:
    the program makes the place again once the window manager has framed the window."""
    end = time.monotonic() + WAIT
    while True:
        g = client_geometry(window)
        at = client_of_place(place, window)
        size = outer_size(window)
        if (g[0], g[1]) == at and size == (place["W"], place["H"]):
            return
        if time.monotonic() > end:
            fail("%s, the frame measures %s with its client area at %s; the place is %d x %d "
                 "with the client area at %s" % (when, size, g[:2], place["W"], place["H"], at))
        time.sleep(0.05)


def client_of_place(place, window):
    """Where the client area of a frame at place lies: the frame's edges are those the window
    manager gives the window now."""
    left, _, top, _ = extents(window)
    return place["X"] + left, place["Y"] + top


def road(program, scratch):
    config = os.path.join(scratch, "config")
    wm = start_wm()
    try:
        first = one_run(program, scratch)
        if None in first.values():
            fail("the first run left section Frame incomplete: %s" % first)
        for n in range(2, 4):
            now = one_run(program, scratch)
            if now != first:
                fail("run %d, started maximised and ended, saved %s; the first saved %s"
                     % (n, now, first))

        # Un-maximised, the frame is at the saved place (its title bar on the screen).
        def back_at_place(window):
            unmaximise(window)
            wait_framed_at(window, first, "un-maximised")
        one_run(program, scratch, back_at_place)

        # A place above the screen comes back reachable.
        write_frame(config, {"X": 40, "Y": -57, "Z": 0})

        def reachable(window):
            g = client_geometry(window)
            left, top = client_of_place({"X": 0, "Y": 0}, window)
            if g[1] - top < 0:
                fail("a place saved at Y -57 shows the title bar above the screen: client area "
                     "at %s" % (g[:2],))
            # Framed by the window manager, the frame keeps the saved size.
            wait_framed_at(window, {"X": g[0] - left, "Y": g[1] - top, "W": first["W"],
                                    "H": first["H"]}, "started in the normal state")
        one_run(program, scratch, reachable, lambda g: not maximised(g))

        two_programs(program, scratch)
    finally:
        wm.terminate()
        wm.wait()


def two_programs(program, scratch):
    """A moved across only, B moved down and made larger; B ends first, then A: the file holds
    A's whole place."""
    config = os.path.join(scratch, "config")
    write_frame(config, {"X": 0, "Y": 0, "W": 640, "H": 480, "Z": 0})
    a, log_a = start(program, scratch)
    b = log_b = None
    try:
        window_a = main_window()
        wait_geometry(window_a, lambda g: g[2] > 100, "the first program's start")
        b, log_b = start(program, scratch)
        window_b = main_window([window_a])
        xa, ya, _, _ = client_geometry(window_a)
        alt_drag(window_a, 150, 0)
        wait_geometry(window_a, lambda g: g[0] == xa + 150 and g[1] == ya,
                      "the first program dragged across")
        xb, yb, _, _ = client_geometry(window_b)
        alt_drag(window_b, 0, 120)
        wait_geometry(window_b, lambda g: g[1] == yb + 120, "the second program dragged down")
        # Made larger as a window manager sizes a window it is asked to (xdotool asks it).
        xdo("windowsize", "--sync", window_b, "700", "520")
        wait_geometry(window_b, lambda g: g[2] == 700, "the second program made larger")
        end_by_keys(b, window_b)
        end_by_keys(a, window_a)
    finally:
        for app, log in ((a, log_a), (b, log_b)):
            if app and app.poll() is None:
                app.kill()
                app.wait()
            if log:
                log.close()
    saved = frame_values(config)
    # A's place: moved across only; its size and top as they were read.
    wanted = {"Z": 0, "X": 150, "Y": 0, "W": 640, "H": 480}
    if saved != wanted:
        fail("the first program ended last, but section Frame holds %s, not its place %s"
             % (saved, wanted))


def main():
    return run(__file__, __doc__, road, "the main window's saved place",
               tools=("xvfb-run", "xdotool", "import", "openbox", "xprop", "xwininfo"))


if __name__ == "__main__":
    sys.exit(main())
