#!/usr/bin/env python3
"""The layer order holds: scripts/check-includes.py passes on the tree and fails on every kind
of planted fault (in a copy of the tree), and a library's compiler flags find no header of a
folder it does not link.

Usage: include_graph_test.py SOURCE_DIR BUILD_DIR
"""
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = BUILD = None


def run_check(root, build=None):
    script = os.path.join(SOURCE, "scripts", "check-includes.py")
    extra = ["--build", build] if build else []
    r = subprocess.run([sys.executable, script, root] + extra, capture_output=True, text=True)
    return r.returncode, r.stdout


def append_line(path, line):
    with open(path, "a", encoding="utf-8") as f:
        f.write("\n" + line + "\n")


def replace_in(path, old, new):
    text = open(path, encoding="utf-8").read()
    assert old in text, (path, old)
    open(path, "w", encoding="utf-8").write(text.replace(old, new, 1))


class IncludeGraph(unittest.TestCase):
    def test_the_tree_is_in_order(self):
        rc, out = run_check(SOURCE, BUILD)
        self.assertEqual(rc, 0, out)

    def test_planted_faults_are_found(self):
        cases = [
            ("an upward include", lambda t: append_line(f"{t}/src/db/record.h", '#include "app/program_state.h"'),
             'src/db/record.h', "db is below app"),
            ("the lowest layer reaching up one floor",
             lambda t: append_line(f"{t}/src/platform/video.h", '#include "util/text.h"'),
             "src/platform/video.h", "platform is below util"),
            ("a use between folders of one floor that is not declared",
             lambda t: append_line(f"{t}/src/viewer/bbs_list.h", '#include "dial/dial.h"'),
             "src/viewer/bbs_list.h", "viewer and dial share a floor"),
            ("the BBS rules reaching the screen",
             lambda t: append_line(f"{t}/src/bbs/phone.h", '#include "tui/screen.h"'),
             "src/bbs/phone.h", "bbs is below tui"),
            ("the formats reaching the screen",
             lambda t: append_line(f"{t}/src/formats/registry.h", '#include "tui/screen.h"'),
             "src/formats/registry.h", "formats is below tui"),
            ("the formats reaching the conversion menu",
             lambda t: append_line(f"{t}/src/formats/writer.cpp", '#include "export/convert_menu.h"'),
             "src/formats/writer.cpp", "formats is below export"),
            ("the dial path reaching the viewer",
             lambda t: append_line(f"{t}/src/dial/dial.cpp", '#include "viewer/working_hours.h"'),
             "src/dial/dial.cpp", "dial and viewer share a floor"),
            ("the list tool reaching the screen",
             lambda t: append_line(f"{t}/tools/zalvor-db/main.cpp", '#include "tui/screen.h"'),
             "tools/zalvor-db/main.cpp", "the list tool uses"),
            ("the list tool reaching the conversion menu",
             lambda t: append_line(f"{t}/tools/zalvor-db/main.cpp", '#include "export/convert_menu.h"'),
             "tools/zalvor-db/main.cpp", "the list tool uses"),
            ("a test reaching into the list tool's own headers",
             lambda t: append_line(f"{t}/tests/db/database_test.cpp", '#include "zalvor-db/cli.h"'),
             "tests/db/database_test.cpp", "the list tool's headers are its own"),
            ("a folder outside the order",
             lambda t: (os.makedirs(f"{t}/src/net"), append_line(f"{t}/src/net/modem.h", "#pragma once")),
             "src/net/modem.h", "no place in the layer order"),
            ("an include that does not name its folder",
             lambda t: append_line(f"{t}/src/tui/window.h", '#include "screen.h"'),
             "src/tui/window.h", "names its folder"),
            ("a library that does not link what it includes",
             lambda t: replace_in(f"{t}/build/layers/zalvor_viewer", "link zalvor_db\n", ""),
             "zalvor_viewer", "includes but does not link zalvor_db"),
            ("a library that links what it does not include",
             lambda t: append_line(f"{t}/build/layers/zalvor_util", "link zalvor_db"),
             "zalvor_util", "links but does not include zalvor_db"),
        ]
        for what, plant, where, why in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                for top in ("src", "tools", "tests", "fuzz", "bench"):
                    shutil.copytree(os.path.join(SOURCE, top), os.path.join(tmp, top))
                shutil.copytree(os.path.join(BUILD, "layers"), os.path.join(tmp, "build", "layers"))
                build = os.path.join(tmp, "build")
                self.assertEqual(run_check(tmp, build)[0], 0, "the copy starts in order")
                plant(tmp)
                rc, out = run_check(tmp, build)
                self.assertEqual(rc, 1, out)
                line = next((l for l in out.splitlines() if where in l), "")
                self.assertIn(why, line, out)


def compile_commands():
    with open(os.path.join(BUILD, "compile_commands.json"), encoding="utf-8") as f:
        return json.load(f)


def flags_of(library, entries):
    """The compiler and its flags for the first source of a library."""
    with open(os.path.join(BUILD, "layers", library), encoding="utf-8") as f:
        source = next(l.split(" ", 1)[1].strip() for l in f if l.startswith("source "))
    path = os.path.join(SOURCE, source)
    for e in entries:
        if os.path.abspath(e["file"]) == path:
            args = shlex.split(e["command"]) if "command" in e else list(e["arguments"])
            out, skip = [], False
            for a in args:
                if skip:
                    skip = False
                elif a in ("-o", "-c"):
                    skip = True
                elif a != e["file"]:
                    out.append(a)
            return out, e["directory"]
    raise AssertionError(f"no compile command for {source}")


class IncludeRoots(unittest.TestCase):
    def test_a_library_sees_only_the_folders_it_links(self):
        entries = compile_commands()
        cases = [
            # (library, a header it may include, one it may not)
            ("zalvor_platform", "platform/video.h", "util/text.h"),
            ("zalvor_util", "platform/cp866.h", "db/record.h"),
            ("zalvor_db", "util/layout.h", "tui/screen.h"),
            ("zalvor_tui", "util/text.h", "viewer/bbs_list.h"),
            ("zalvor_viewer", "tui/list_box.h", "app/program_state.h"),
            ("zalvor_bbs", "db/record.h", "tui/screen.h"),
            ("zalvor_dial", "bbs/working_hours.h", "viewer/working_hours.h"),
            ("zalvor_formats", "bbs/phone.h", "tui/screen.h"),
            ("zalvor_export", "formats/registry.h", "app/program_state.h"),
            ("zalvor_listtool", "db/record.h", "export/convert_menu.h"),
        ]
        for library, allowed, hidden in cases:
            flags, directory = flags_of(library, entries)
            for header, found in ((allowed, True), (hidden, False)):
                with self.subTest(library=library, header=header), tempfile.TemporaryDirectory() as tmp:
                    probe = os.path.join(tmp, "probe.cpp")
                    with open(probe, "w") as f:
                        f.write(f'#include "{header}"\n')
                    r = subprocess.run(flags + ["-fsyntax-only", probe], cwd=directory, capture_output=True, text=True)
                    if found:
                        self.assertEqual(r.returncode, 0, r.stderr)
                    else:
                        self.assertNotEqual(r.returncode, 0)
                        self.assertIn(header, r.stderr)


if __name__ == "__main__":
    SOURCE, BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v"])
