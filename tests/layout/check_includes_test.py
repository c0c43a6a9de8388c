#!/usr/bin/env python3
"""The include-order check on small trees: what it allows, what it refuses and where it says so."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check_includes.py")

TABLE = """[order]
low
mid
mid/top   # a sub-folder above its folder
[exceptions]
"""


def run(files, exceptions=""):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "scripts"))
        with open(os.path.join(root, "scripts", "include_order.txt"), "w") as f:
            f.write(TABLE + exceptions)
        for path, text in files.items():
            full = os.path.join(root, "src", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True,
                              text=True)
        return done.returncode, done.stdout


class IncludeOrder(unittest.TestCase):
    def test_downward_and_own_includes_pass(self):
        code, out = run({"low/a.h": "#include <vector>\n#include \"a2.h\"\n",
                         "mid/b.cpp": '#include "low/a.h"\n#include "mid/c.h"\n',
                         "mid/top/t.cpp": '#include "mid/b.h"\n#include "low/a.h"\n'})
        self.assertEqual((code, out), (0, ""))

    def test_upward_include_is_named_with_file_and_line(self):
        code, out = run({"low/a.cpp": '// x\n#include "low/a.h"\n#include "mid/b.h"\n',
                         "mid/b.cpp": '#include "mid/top/t.h"\n'})
        self.assertEqual(code, 1)
        self.assertIn("src/low/a.cpp:3: low includes the higher mid", out)
        self.assertIn("src/mid/b.cpp:1: mid includes the higher mid/top", out)

    def test_named_exception_allows_and_must_stay_in_use(self):
        code, out = run({"low/a.cpp": '#include "mid/b.h"\n'}, "low -> mid: a reason\n")
        self.assertEqual((code, out), (0, ""))
        code, out = run({"low/a.cpp": "\n"}, "low -> mid: a reason\n")
        self.assertEqual(code, 1)
        self.assertIn("no longer used", out)

    def test_unlisted_folder_and_broken_table_fail(self):
        code, out = run({"other/x.cpp": "\n"})
        self.assertEqual(code, 1)
        self.assertIn("src/other/: folder missing", out)
        code, out = run({"low/a.cpp": "\n"}, "mid -> low: downward is no exception\n")
        self.assertNotEqual(code, 0)


if __name__ == "__main__":
    unittest.main()
