#!/usr/bin/env python3
"""A float picture whose values above white were clipped says so once it is open: the real
program under a virtual X server. Started with such a FITS file (data of 0..1 with a block at
1.5) on its command line, it shows the picture and then the warning "Achtung:" naming the factor
the values were read with, and Return ends it. (That a sound picture opens without a box, and
that the box comes once, the offscreen tests show: here it would take a wait of a fixed time.)

Usage: float_clip_open_road.py PATH_TO_ORVALIS. Exits 77 (skipped) where xvfb-run, xdotool or
ImageMagick's import is missing.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import end_box, run, start, stop, wait_for  # noqa: E402

WIDTH, HEIGHT = 160, 120


def write_unit_fits(path):
    """Float data of 0..1, a grey ramp with a block of 1.5 in its middle."""
    values = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            inside = 60 <= x < 100 and 40 <= y < 80
            values.append(1.5 if inside else 0.2 + 0.6 * x / WIDTH)
    cards = ["SIMPLE  =                    T", "BITPIX  =                  -32",
             "NAXIS   =                    2", "NAXIS1  = %20d" % WIDTH, "NAXIS2  = %20d" % HEIGHT]
    header = "".join(c.ljust(80) for c in cards + ["END"])
    header = header.ljust((len(header) + 2879) // 2880 * 2880)
    data = struct.pack(">%df" % len(values), *values)
    with open(path, "wb") as f:
        f.write(header.encode("ascii") + data + b"\0" * (-len(data) % 2880))


def road(program, scratch):
    clipped = os.path.join(scratch, "clipped.fits")
    write_unit_fits(clipped)

    app, log = start(program, scratch, clipped)
    try:
        wait_for("^Orvalis", "the program did not start")
        end_box("^Achtung:$", "the clipped values were not told")
    finally:
        stop(app, log)


if __name__ == "__main__":
    sys.exit(run(__file__, __doc__, road, "float picture clipped at white told when opened"))
