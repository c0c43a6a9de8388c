#!/usr/bin/env python3
"""The background brush as a person drags it: the real program under a virtual X server, driven by
xdotool's mouse and keys. In the main window made large, Ctrl+O lists a frame of 4000 x 3000
pixels, shown fitted into the image window; "Untergrund manuell subtrahieren" (Alt+N, M) is
answered with a limit above the sky, no residual brightness and the largest brush; then a drag
with Ctrl held zig-zags across the sky, one pointer move every 15 ms, as a quick hand moves. The
first move switches the Dark master's subtraction on; every later move must still reach the
brush: the black trace covers every point of the zig-zag, its start included. Moves that arrive
while a step is under way are merged by the window system into the last of them, and the brush
stamps only where the pointer was reported, so a slow first step leaves the zig-zag after the
start without trace.

A busy machine gives the program less of a core for every step, the first one too, while xdotool's
sleeps end on time: the pace is stretched by the tasks waiting for a core per core, so that the
moves keep to a quick hand's pace in the time the program gets, but twice the idle pace at the
most: a step may then take 240 ms, and a brush that takes 300 ms fails on any machine. Where the
first stroke leaves gaps, the road is taken once more in a fresh program at the same pace (a
moment's stall of the machine), never a slower one.

Usage: brush_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or
ImageMagick's import is missing.
"""

import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import (WAIT, click, fail, focus, key, list_frames, run, screen, start,  # noqa: E402
                     stop, wait_for, wait_gone, wait_picture, wait_started, write_fits16, xdo)

WIDTH, HEIGHT = 4000, 3000
DIALOG = "^Untergrund manuell korrigieren:$"
MOVES = 120
STEP_X, STEP_Y, LEG = 2, 2, 20  # pixels a move on the screen; moves from corner to corner
BLACK = 30  # the trace shows black; the sky about 74
# Seconds from move to move on an idle machine. A trace of 25 pixels (the brush at the fitted zoom
# of 25 %) closes over up to 8 moves the program merged: a step may take 120 ms.
PACE = 0.015
# The most the machine's load stretches the pace: a step may take 240 ms then, short of the 300 ms
# of a brush 2.5 times too slow, which must fail however busy the machine is.
MOST_STRETCH = 2.0
TRIES = 2


def write_sky(path):
    """A 16-bit FITS frame of a sky of about 18000 in faint columns."""
    row = struct.pack(">%dh" % WIDTH, *[18000 + (x % 97) * 20 - 32768 for x in range(WIDTH)])
    write_fits16(path, WIDTH, HEIGHT, row * HEIGHT)


def is_sky(rgb, at):
    return rgb[at] == rgb[at + 1] == rgb[at + 2] and 60 <= rgb[at] <= 85


def sky_box(picture):
    """The box (x0, y0, x1, y1) of the shown sky: the rows with a long stretch of its grey; None
    while it is not shown."""
    width, height, rgb = picture
    rows, spans = [], []
    for y in range(height):
        hits = [x for x in range(0, width, 2) if is_sky(rgb, (y * width + x) * 3)]
        if len(hits) >= 100:
            rows.append(y)
            spans.append((hits[0], hits[-1]))
    if len(rows) < 100:
        return None
    return min(a for a, _ in spans), rows[0], max(b for _, b in spans), rows[-1]


def zig_zag(box):
    """The pointer's points: the press, then one point a move, up and down in legs of LEG moves."""
    x0, y0, x1, y1 = box
    start_x, mid_y = x0 + 40, (y0 + y1) // 2
    points = []
    for i in range(MOVES + 1):
        phase = i % (2 * LEG)
        up = phase if phase <= LEG else 2 * LEG - phase
        points.append((start_x + i * STEP_X, mid_y + (LEG // 2 - up) * STEP_Y))
    if points[-1][0] >= x1 - 10:
        fail("the sky is too narrow for the path: %s" % (box,))
    return points


def untraced(picture, points):
    """The points of the path without a black pixel in the 3 x 3 pixels around them."""
    width, _, rgb = picture
    missing = []
    for x, y in points:
        dark = any(max(rgb[((y + dy) * width + x + dx) * 3:((y + dy) * width + x + dx) * 3 + 3])
                   < BLACK for dx in (-1, 0, 1) for dy in (-1, 0, 1))
        if not dark:
            missing.append((x, y))
    return missing


def stroke(points, pace):
    """One drag with Ctrl along the points in one xdotool run: the moves leave at the pace whatever
    the program does."""
    drag = ["keydown", "ctrl", "mousemove", "--sync", str(points[0][0]), str(points[0][1]),
            "mousedown", "1"]
    for x, y in points[1:]:
        drag += ["sleep", "%g" % pace, "mousemove", str(x), str(y)]
    drag += ["sleep", "%g" % pace, "mouseup", "1", "keyup", "ctrl"]
    xdo(*drag)


def busy_factor():
    """The tasks that run or wait for a core, per core, at least 1: the larger of the last
    minute's mean and the count now (sampled over half a second)."""
    now = []
    for _ in range(10):
        with open("/proc/loadavg") as f:
            now.append(int(f.read().split()[3].split("/")[0]) - 1)  # less this reader
        time.sleep(0.05)
    return max(1.0, max(os.getloadavg()[0], sum(now) / len(now)) / (os.cpu_count() or 1))


def trace_gaps(points):
    """The points of the path still without trace once the trace covers them all or the picture
    stays the same over three pictures in a row: the program has taken every move (bounded)."""
    end = time.monotonic() + WAIT
    last, same = None, 0
    while True:
        picture = screen()
        missing = untraced(picture, points)
        same = same + 1 if last is not None and picture[2] == last[2] else 0
        if not missing or same >= 2:
            return missing
        if time.monotonic() >= end:
            fail("the picture did not settle after the stroke")
        last = picture
        time.sleep(0.2)


def stretch():
    """How much the machine's load stretches the pace: its busy factor, bounded."""
    return min(MOST_STRETCH, busy_factor())


def first_stroke(program, scratch):
    """The road in a fresh program, the first stroke at the pace stretched for the busy machine:
    the points of the path it left without trace, and the pace."""
    app, log = start(program, scratch)
    try:
        main = wait_started()
        # The image window the start opens fills the main window: a large picture.
        xdo("windowsize", "--sync", main, "1270", "1000")
        list_frames(main, scratch, ["sky.fits"])
        picture = wait_picture(lambda p: sky_box(p) is not None, "the frame is not shown")
        box = sky_box(picture)
        points = zig_zag(box)
        if len(untraced(picture, points)) != len(points):
            fail("the sky shows black before the brush")

        # A click into the picture gives the window the keyboard; Alt+N, M is the menu item.
        focus(main)
        click((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
        key("alt+n")
        key("m")
        dialog = wait_for(DIALOG, "Alt+N, M did not open the manual background settings")
        focus(dialog)
        # Limit 200 (above the sky), residuals 0, radius 50; the sample box stays off.
        for value in ("200", "0", "0", "0", "50"):
            xdo("type", "--delay", "2", value)
            key("Tab")
        key("Return")
        wait_gone(DIALOG, "Return did not take the settings")

        pace = PACE * stretch()
        stroke(points, pace)
        # The first move's disc covers the press; all the others follow.
        return trace_gaps(points), pace
    finally:
        stop(app, log)


def road(program, scratch):
    write_sky(os.path.join(scratch, "sky.fits"))
    for _ in range(TRIES):
        missing, pace = first_stroke(program, scratch)
        if not missing:
            return
        print("%.0f ms a move: the brush left %d points without trace"
              % (pace * 1000, len(missing)), flush=True)
    fail("the brush left no trace at %d of %d points of its path: %s"
         % (len(missing), MOVES + 1, missing[:12]))


def main():
    return run(__file__, __doc__, road, "the brush's trace along its whole path",
               tools=("xvfb-run", "xdotool", "import"))


if __name__ == "__main__":
    sys.exit(main())
