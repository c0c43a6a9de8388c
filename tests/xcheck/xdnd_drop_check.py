#!/usr/bin/env python3
"""The drop tool of the X checks fails clearly where a drop did not happen: a window that takes
the files but never says it finished the drop, and one that refuses them, each make the tool end
with 1 and a line that says so (a tool that answered 0 there let a check pass on a drop that the
program never finished).

Usage: xdnd_drop_check.py PATH_TO_XDND_DROP, with ORV_XDND_MUTE_TARGET naming the test target
(tests/tools/xdnd_mute_target.cpp). Exits 77 (skipped) where xvfb-run is missing.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdriver import WAIT, fail, run  # noqa: E402

CASES = (  # target's argument, what the tool's message says
    ("", "did not finish the drop"),
    ("refuse", "refused the files"),
)


def road(tool, scratch):
    target_program = os.environ.get("ORV_XDND_MUTE_TARGET")
    if not target_program:
        fail("ORV_XDND_MUTE_TARGET names no target program")
    dropped = os.path.join(scratch, "frame.fits")
    open(dropped, "wb").close()
    # What the tool says goes where run() shows it when the check fails.
    with open(os.path.join(scratch, "orvalis.log"), "w") as log:
        for mode, said in CASES:
            target = subprocess.Popen([target_program] + ([mode] if mode else []),
                                      stdout=subprocess.PIPE, text=True)
            try:
                window = target.stdout.readline().strip()
                if not window:
                    fail("the target %r showed no window" % mode)
                done = subprocess.run([tool, "--finish-wait", "2", window, "10", "10", dropped],
                                      capture_output=True, text=True, timeout=WAIT + 30)
            finally:
                target.kill()
                target.wait()
            log.write(done.stderr)
            if done.returncode != 1 or said not in done.stderr:
                fail("the drop on a target %r: exit %d, %r; wanted exit 1 and %r"
                     % (mode or "that never finishes", done.returncode, done.stderr, said))


def main():
    return run(__file__, __doc__, road, "the drop tool's failures", tools=("xvfb-run",))


if __name__ == "__main__":
    sys.exit(main())
