"""Fails when a folder of the core includes a folder its layer may not use, or
when the parts of one layer include each other in a circle.

The allowed uses follow the layering of the design (each layer may use the ones
below it): base is std-only; app and tags build on base; audiofile on tags;
engine on app and audiofile; analysis on audiofile; the front ends on the core.

Inside a layer, each sub-folder (with the folders below it, e.g. tags/id3v2) is
one part and each file of the layer's own folder is another. A part may use
another, but no two parts may reach each other through their includes: a format
folder that includes the file which includes it cannot be understood, tested or
moved on its own.
"""
import contextlib
import io
import os
import re
import sys
import tempfile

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


INCLUDE = re.compile(r'^\s*#\s*include\s+"(([^"/]+)/[^"]+)"')


def part(path):
    """The part of its layer a path (relative to the root, '/'-separated) is in."""
    pieces = path.split("/")
    return "/".join(pieces[:2]) + ("/" if len(pieces) > 2 else "")


def circles(edges):
    """The groups of parts that reach each other (Tarjan), each sorted."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for to in sorted(edges.get(node, ())):
            if to not in index:
                visit(to)
                low[node] = min(low[node], low[to])
            elif to in on_stack:
                low[node] = min(low[node], index[to])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def main(root):
    problems = []
    edges = {}  # part -> parts of the same layer it includes
    where = {}  # (part, part) -> the first include that makes the edge
    for layer in BELOW:
        ok = allowed(layer)
        for folder, dirs, files in os.walk(os.path.join(root, layer)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".c")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or m.group(2) not in BELOW:
                            continue
                        if m.group(2) not in ok:
                            problems.append("%s:%d: %s may not include %s/" % (
                                rel, number, layer, m.group(2)))
                        elif m.group(2) == layer:
                            a, b = part(rel), part(m.group(1))
                            if a != b:
                                edges.setdefault(a, set()).add(b)
                                where.setdefault((a, b), "%s:%d: includes %s" % (
                                    rel, number, m.group(1)))
    for group in circles(edges):
        problems.append("these parts include each other: " + ", ".join(group))
        for a in group:
            for b in group:
                if (a, b) in where:
                    problems.append("  " + where[(a, b)])
    for p in problems:
        print(p)
    return 1 if problems else 0


def self_test():
    """The check itself: a planted upward include and a planted circle both fail."""
    planted = {
        "base/Low.h": '#include "engine/High.h"\n',
        "engine/High.h": "",
        "tags/a/A.cpp": '#include "tags/b/B.h"\n',
        "tags/b/B.h": '#include "tags/a/A.h"\n',
        "tags/a/A.h": "",
        "tags/Fine.h": '#include "base/Low.h"\n',
    }
    with tempfile.TemporaryDirectory() as root:
        for rel, text in planted.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = main(root)
    text = out.getvalue()
    expected = ["base/Low.h:1: base may not include engine/",
                "these parts include each other: tags/a/, tags/b/"]
    missing = [e for e in expected if e not in text]
    if status != 1 or missing or "Fine" in text:
        print("the layering check missed a planted fault:\n" + text)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(self_test() if sys.argv[1] == "--self-test" else main(sys.argv[1]))
