#!/usr/bin/env python3
"""The layers of the source tree and the arrows between them, read from the code.

Every #include "..." of our own is an arrow from the including file's room to the
included file's room. The rooms, from the bottom up:

  common   the library both deliverables link: uses nothing of ours but itself
  mq       the MQ layer: uses common
  schema   what the exit knows and the tools read (exit/schema*.hpp, exit/paths.*,
           exit/version.hpp): uses common and mq, never the module's block
  exit     the module: uses schema, common and mq
  tools    lsexits, qmsim, talvek-check: use anything below them
  tests, bench, fuzz: use anything

An arrow that runs back up (a room including a room above it), an include of a file
that does not exist, and a cycle among the headers are reported, and the status is 1.
With --draw the house is printed: each room with the rooms its arrows reach.

usage: check_layers.py SOURCE_DIR [--draw]
"""
import os
import re
import sys

ORDER = ["common", "mq", "schema", "exit", "tools", "tests", "bench", "fuzz"]
# The rooms each room may reach besides itself.
ALLOWED = {
    "common": set(),
    "mq": {"common"},
    "schema": {"common", "mq"},
    "exit": {"schema", "common", "mq"},
    "tools": {"exit", "schema", "common", "mq"},
    "tests": set(ORDER),
    "bench": set(ORDER),
    "fuzz": set(ORDER),
}
SCHEMA = re.compile(r"^exit/(schema[a-z_]*\.hpp|paths\.(hpp|cpp)|version\.hpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def room(path):
    if SCHEMA.match(path):
        return "schema"
    top = path.split("/", 1)[0]
    return top if top in ALLOWED else None


def sources(root):
    for top in ORDER:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith((".hpp", ".cpp", ".h")):
                    full = os.path.join(dirpath, name)
                    yield os.path.relpath(full, root)


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = argv[1]
    draw = "--draw" in argv[2:]
    problems = []
    arrows = {}  # (from room, to room) -> count
    graph = {}   # header -> included headers of ours
    for path in sources(root):
        here = room(path)
        if here is None:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            there = room(target)
            if there is None:
                continue  # a file beside it, a generated or a system header
            if not os.path.exists(os.path.join(root, target)):
                problems.append(f"{path}:{number}: includes {target}, which does not exist")
                continue
            arrows[(here, there)] = arrows.get((here, there), 0) + 1
            if there != here and there not in ALLOWED[here]:
                problems.append(f"{path}:{number}: {here} includes {target} ({there}), "
                                f"a room above it")
            graph.setdefault(path, []).append(target)

    # A cycle among headers: a depth-first walk from every header.
    state = {}
    def visit(node, stack):
        state[node] = 1
        stack.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == 1:
                cycle = stack[stack.index(nxt):] + [nxt]
                problems.append("include cycle: " + " -> ".join(cycle))
            elif state.get(nxt) is None:
                visit(nxt, stack)
        stack.pop()
        state[node] = 2
    for node in sorted(graph):
        if state.get(node) is None:
            visit(node, [])

    if draw:
        for r in reversed(ORDER):
            reached = [f"{t} ({arrows[(r, t)]})" for t in ORDER if (r, t) in arrows and t != r]
            print(f"{r:>7} -> {', '.join(reached) if reached else '(nothing of ours)'}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
