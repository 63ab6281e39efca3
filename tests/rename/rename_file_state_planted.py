#!/usr/bin/env python3
"""The file-scope state renamer over a small planted tree: it renames each old scheme's state to the house one,
leaves constants, members, string literals and English words in comments alone, renames a global in every file
that uses it, changes nothing when run again, and refuses, writing nothing, when a new name is taken.
Exits 77 (skipped) without Universal Ctags, which the renamer reads the declarations with."""
import os
import shutil
import subprocess
import sys
import tempfile

script = sys.argv[1]
if shutil.which("ctags") is None:
    sys.exit(77)

PLANTED = {
    "railway/a.h": "extern int g_uiInput; ///< g_uiInput: the pointer\n",
    "railway/a.cpp": """/** @file a.cpp Reads tm_state.h, not tm_state. */
#include "railway/a.h"
namespace {
int tm_state = 0; ///< tm_state counts
struct Shown {
    int shown;
} shown; // the table shown
const char *label = "shown";
} // namespace
static int gCount = 1;
static const int sLimit = 3;
constexpr int kMax = 2;
int *const kNone = nullptr;
static const struct {
    int a;
} kTable[] = {{1}};
int g_uiInput = 0;
int Use(Shown s) { return tm_state + shown.shown + s.shown + gCount + g_uiInput + sLimit + kMax + kTable[0].a; }
""",
    "tests/use.cpp": 'int Peek() { return g_uiInput; } // reads g_uiInput\nconst char *k = "g_uiInput";\n',
}
RENAMED = {
    "railway/a.h": "extern int gUiInput; ///< gUiInput: the pointer\n",
    "railway/a.cpp": PLANTED["railway/a.cpp"]
    .replace("tm_state", "sTmState")
    .replace("sTmState.h", "tm_state.h")
    .replace("} shown;", "} sShown;")
    .replace("label =", "sLabel =")
    .replace("gCount", "sCount")
    .replace("g_uiInput", "gUiInput")
    .replace("+ shown.shown", "+ sShown.shown"),
    "tests/use.cpp": 'int Peek() { return gUiInput; } // reads gUiInput\nconst char *k = "g_uiInput";\n',
}


work = tempfile.TemporaryDirectory()


def plant(files):
    tree = tempfile.mkdtemp(dir=work.name)
    for path, text in files.items():
        os.makedirs(os.path.join(tree, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(tree, path), "w") as out:
            out.write(text)
    return tree


def run(tree):
    return subprocess.run([sys.executable, script, tree], capture_output=True, text=True)


def texts(tree):
    return {path: open(os.path.join(tree, path)).read() for path in PLANTED}


failures = []
tree = plant(PLANTED)
first = run(tree)
if first.returncode != 0 or texts(tree) != RENAMED:
    failures.append("renaming: exit %d\n%s%s\n%s" % (first.returncode, first.stdout, first.stderr, texts(tree)))
if "Before: 5 variables in 4 schemes" not in first.stdout or "After: 5 variables in 1 scheme" not in first.stdout:
    failures.append("the counts:\n" + first.stdout)
again = run(tree)
if again.returncode != 0 or texts(tree) != RENAMED or "0 variables renamed" not in again.stdout:
    failures.append("run again: exit %d\n%s%s" % (again.returncode, again.stdout, again.stderr))

# A new name a header holds already (one file's state) or another file (a global): refused, nothing written.
taken = dict(PLANTED, **{"railway/b.h": "int sTmState();\n", "tests/use.cpp": "int gUiInput;\n"})
tree = plant(taken)
refused = run(tree)
if refused.returncode == 0 or "sTmState" not in refused.stdout or "gUiInput" not in refused.stdout:
    failures.append("refusal: exit %d\n%s%s" % (refused.returncode, refused.stdout, refused.stderr))
if texts(tree) != {path: taken[path] for path in PLANTED}:
    failures.append("refusal wrote files")

print("\n\n".join(failures) or "ok")
sys.exit(1 if failures else 0)
