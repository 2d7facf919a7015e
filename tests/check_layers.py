"""Fails when a folder of the core includes a folder its layer may not use.

The allowed uses follow the layering of the design (each layer may use the ones
below it): base is std-only; app and tags build on base; audiofile on tags;
engine on app and audiofile; analysis on audiofile; the front ends on the core.
"""
import os
import re
import sys

BELOW = {
    "base": set(),
    "app": {"base"},
    "tags": {"base"},
    "audiofile": {"tags"},
    "engine": {"app", "audiofile"},
    "analysis": {"audiofile"},
    # cli includes only the Qt-free entry point of the ui module (ui/GuiMain.h);
    # that no headless command loads Qt is what Modules.* in the suite checks.
    "cli": {"app", "audiofile", "engine", "analysis", "ui"},
    "ui": {"app", "audiofile", "engine", "analysis"},
    "tools": {"base"},
}


def allowed(layer):
    """The layer itself and everything below it, transitively."""
    out, todo = {layer}, [layer]
    while todo:
        for lower in BELOW[todo.pop()]:
            if lower not in out:
                out.add(lower)
                todo.append(lower)
    return out


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def main(root):
    problems = []
    for layer in BELOW:
        ok = allowed(layer)
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for name in files:
                if not name.endswith((".h", ".cpp", ".c")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and m.group(1) in BELOW and m.group(1) not in ok:
                            problems.append("%s:%d: %s may not include %s/" % (
                                os.path.relpath(path, root), number, layer, m.group(1)))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
