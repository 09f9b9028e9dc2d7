#!/usr/bin/env python3
"""Checks the include graph of src/ and tools/ against the layer order, and the CMake links
against the includes.

The layers, lowest first: platform < util < db < bbs < formats < tui < viewer, dial, export
< app. Everything below tui knows no screen: the BBS rules and the formats never reach it. A
file may include its own folder and any lower layer; of the folders that share a floor, only
the uses named in SIBLING_USES (so that no two of them lean on each other). The list tool
(tools/zalvor-db) uses the screen-free folders only: formats, bbs, db, util and the platform
beneath them. src/main.cpp is the top and may include anything. Nothing outside the list tool's folder (src/, tests/, fuzz/, bench/) includes the
tool's headers.

With --build DIR (a configured build tree), each library must also link exactly the libraries
whose headers its files include: CMake leaves in DIR/layers/<library> the library's headers
("header util/text.h"), sources ("source src/util/text.cpp") and links ("link zalvor_platform").

Usage: check-includes.py [ROOT] [--build DIR]   (ROOT: the source tree, by default this
script's parent's). Exit 0 when the graph is in order, 1 with one line per fault otherwise.
"""
import os
import re
import sys

RANK = {"platform": 0, "util": 1, "db": 2, "bbs": 3, "formats": 4, "tui": 5,
        "viewer": 6, "dial": 6, "export": 6, "app": 7}
SIBLING_USES = {}
# The folders the list tool may include besides its own: those below the screen.
TOOL_USES = {"formats", "bbs", "db", "util", "platform"}
TOOL_FOLDER = "zalvor-db"

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def includes_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def sources(root, top):
    base = os.path.join(root, top)
    for folder, _, files in os.walk(base):
        for name in sorted(files):
            if name.endswith((".h", ".cpp", ".hpp", ".cc")):
                yield os.path.join(folder, name)


def fault_of(owner, target):
    """Why a file of folder `owner` may not include `target`, or None when it may."""
    folder = target.split("/", 1)[0] if "/" in target else None
    if owner == TOOL_FOLDER:
        if folder == TOOL_FOLDER:
            return None
        if folder not in TOOL_USES:
            return "the list tool uses formats, bbs, db, util and platform only"
        return None
    if folder is None:
        return "an include names its folder (such as util/text.h)"
    if folder not in RANK:
        return f"folder '{folder}' has no place in the layer order"
    if owner == "main":
        return None
    if folder == owner:
        return None
    if RANK[folder] < RANK[owner]:
        return None
    if RANK[folder] == RANK[owner] and folder in SIBLING_USES.get(owner, set()):
        return None
    if RANK[folder] == RANK[owner]:
        return f"{owner} and {folder} share a floor and {owner} may not use {folder}"
    return f"{owner} is below {folder}"


def read_layers(build):
    """{library: {"header": [...], "source": [...], "link": [...]}} from DIR/layers."""
    folder = os.path.join(build, "layers")
    libraries = {}
    for name in sorted(os.listdir(folder)):
        entry = {"header": [], "source": [], "link": []}
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for line in f:
                kind, _, value = line.strip().partition(" ")
                if kind in entry:
                    entry[kind].append(value)
        libraries[name] = entry
    return libraries


def check_links(root, build):
    libraries = read_layers(build)
    owner = {h: lib for lib, e in libraries.items() for h in e["header"]}
    faults = []
    for lib, e in libraries.items():
        files = e["source"] + [os.path.join("src" if not h.startswith("zalvor-db/") else "tools", h) for h in e["header"]]
        needed = set()
        for rel in files:
            path = os.path.join(root, rel)
            if not os.path.exists(path):
                continue
            for _, target in includes_of(path):
                if target in owner and owner[target] != lib:
                    needed.add(owner[target])
        links = {l for l in e["link"] if l in libraries}
        missing, extra = sorted(needed - links), sorted(links - needed)
        said = []
        if missing:
            said.append("includes but does not link " + ", ".join(missing))
        if extra:
            said.append("links but does not include " + ", ".join(extra))
        if said:
            faults.append(f"{lib}: " + "; ".join(said))
    return faults


def check(root):
    faults = []
    for top in ("src", "tools"):
        for path in sources(root, top):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            parts = rel.split("/")
            if top == "tools":
                owner = TOOL_FOLDER if parts[1] == TOOL_FOLDER else parts[1]
            elif len(parts) == 2:
                owner = "main"
            else:
                owner = parts[1]
            if top == "src" and owner not in RANK and owner != "main":
                faults.append(f"{rel}: folder '{owner}' has no place in the layer order")
                continue
            for number, target in includes_of(path):
                why = fault_of(owner, target)
                if why:
                    faults.append(f'{rel}:{number}: #include "{target}": {why}')
    for top in ("tests", "fuzz", "bench"):
        for path in sources(root, top):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            for number, target in includes_of(path):
                if target.startswith(TOOL_FOLDER + "/"):
                    faults.append(f'{rel}:{number}: #include "{target}": the list tool\'s headers are its own')
    return faults


def main():
    args = sys.argv[1:]
    build = None
    if "--build" in args:
        i = args.index("--build")
        build = args[i + 1]
        del args[i:i + 2]
    root = args[0] if args else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    if build:
        faults += check_links(root, build)
    for fault in faults:
        print(fault)
    if faults:
        print(f"include graph: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
