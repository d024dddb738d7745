"""scripts/layering on small trees: includes down the order pass, one pointing
up (or from the engine into a product, or between the host's rooms) fails and
is named; and the project's own tree passes."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHECK = os.path.join(ROOT, "scripts", "layering")


def run(root):
    done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return done.returncode, done.stdout


# A tree whose includes all point down: engine core <- model <- roi <- engine,
# the host's rooms on the engine, and products on top.
GOOD = {
    "CMakeLists.txt": "set(PLEXA_ENGINE_DIRS core model roi engine)\n",
    "core/A.h": "#pragma once\n#include <vector>\n",
    "model/B.h": '#include "core/A.h"\n#include "B2.h"\n',
    "engine/E.cpp": '#include "roi/R.h"\n#include "model/B.h"\n#include "core/A.h"\n',
    "roi/R.h": '#include "model/B.h"\n',
    "host/common/S.h": '#include "core/A.h"\n',
    "host/codecs/C.h": '#include "host/common/S.h"\n#include "core/A.h"\n',
    "host/faces/F.cpp": '#include "host/faces/G.h"\n#include "engine/E.h"\n',
    "host/N.cpp": '#include "host/faces/F.h"\n#include "host/codecs/C.h"\n',
    "cli/Tool.cpp": '#include "host/N.h"\n#include "bridge/X.h"\n',
    "bridge/X.h": '#include "engine/E.h"\n',
}


class Layering(unittest.TestCase):
    def tree(self, extra=None):
        root = tempfile.mkdtemp()
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", root]))
        files = dict(GOOD)
        files.update(extra or {})
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        return root

    def test_includes_down_the_order_pass(self):
        self.assertEqual(run(self.tree()), (0, "layering: every include points down the order\n"))

    def test_an_include_pointing_the_wrong_way_fails_and_is_named(self):
        cases = [
            ("core/A.cpp", '#include "model/B.h"\n'),           # up the engine's order
            ("roi/R.cpp", '  #  include "engine/E.h"\n'),       # also with spaces
            ("model/B.cpp", '#include "host/N.h"\n'),           # the engine into a product
            ("engine/E.h", '#include "cli/Tool.h"\n'),
            ("host/codecs/C.cpp", '#include "host/faces/F.h"\n'),   # one room into the other
            ("host/faces/F.h", '#include "host/N.h"\n'),       # a room into the host above it
            ("host/common/S.cpp", '#include "host/codecs/C.h"\n'),   # the shared room into a room above it
        ]
        for path, text in cases:
            with self.subTest(path=path):
                root = self.tree({path: "// first line\n" + text})
                code, out = run(root)
                self.assertEqual(code, 1)
                included = text.split('"')[1]
                self.assertIn("layering: %s:2 includes %s, against the order of the folders" % (path, included), out)

    def test_the_project_tree_passes(self):
        self.assertEqual(run(ROOT)[0], 0)


if __name__ == "__main__":
    unittest.main()
