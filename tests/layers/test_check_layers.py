"""The layer check on small trees: what it lets through and what it reports."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).with_name("check_layers.py")

TABLE = """\
# folder   may include
low:
mid:       low
mid/sub:   low mid
top:       low mid
"""


def run(files, table=TABLE):
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        (root / "cmake").mkdir()
        (root / "cmake" / "layers.txt").write_text(table)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        done = subprocess.run([sys.executable, str(SCRIPT), "--root", str(root)],
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stdout


class CheckLayers(unittest.TestCase):
    def test_allowed_includes_pass(self):
        code, out = run({
            "low/a.hpp": '#include <vector>\n#include "low/b.hpp"\n',
            "mid/c.cpp": '#include "mid/c.hpp"\n#include "low/a.hpp"\n#include "near.hpp"\n',
            "mid/sub/d.cpp": '#include "mid/c.hpp"\n',
            "top/e.cpp": '#include "mid/c.hpp"\n#include "low/a.hpp"\n',
        })
        self.assertEqual(code, 0, out)

    def test_each_back_pointing_include_is_named_with_file_line_and_edge(self):
        code, out = run({
            "low/a.hpp": '#pragma once\n#include "mid/c.hpp"\n',
            "mid/c.cpp": '// top\n  #  include "top/e.hpp"\n#include "mid/sub/d.hpp"\n',
            "mid/sub/d.cpp": '#include "top/e.hpp"\n',
            "top/e.cpp": '#include "tests/helper.hpp"\n',
            "tests/helper.hpp": "",
        })
        self.assertEqual(code, 1, out)
        self.assertIn('low/a.hpp:2: includes "mid/c.hpp": low -> mid is not allowed', out)
        self.assertIn('mid/c.cpp:2: includes "top/e.hpp": mid -> top is not allowed', out)
        self.assertIn('mid/c.cpp:3: includes "mid/sub/d.hpp": mid -> mid/sub is not allowed', out)
        self.assertIn('mid/sub/d.cpp:1: includes "top/e.hpp": mid/sub -> top is not allowed', out)
        self.assertIn('top/e.cpp:1: includes "tests/helper.hpp": tests/ is no layer', out)
        self.assertIn("5 include(s)", out)

    def test_a_cycle_in_the_table_fails(self):
        code, out = run({}, table="a: b\nb: c\nc: a\n")
        self.assertEqual(code, 1, out)
        self.assertIn("cycle", out)

    def test_an_unknown_folder_in_the_table_fails(self):
        code, out = run({}, table="a: nowhere\n")
        self.assertNotEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
