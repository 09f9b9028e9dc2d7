#!/usr/bin/env python3
"""End-to-end tests of the viewer opening a FidoNet nodelist (tmux, 80x25).

    python3 tests/e2e/nodelist_e2e.py BUILD_DIR

The nodelists are written here, with their first line's CRC (CRC-16/XMODEM, binascii's
crc_hqx), and given with --list, plain and zipped. The hours of the T flags are chosen from
the clock at the start, in UTC (TZ=UTC, --utc-offset +00:00), so that Tab's marks are known.
"""

import binascii
import datetime
import os
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Suite, Terminal, check, check_equal  # noqa: E402
from viewer_e2e import DEFAULTS, PRELUDE, check_orderly_end, pane_name, wait_main_screen  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
suite = Suite("nodelist")

FIRST = ";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : "


def letter(minutes):
    """The FTS-5001 letter of a time: A..X on the hour, a..x half past."""
    minutes %= 1440
    return chr((ord("A") if minutes % 60 == 0 else ord("a")) + minutes // 60)


def nodes(now):
    """The data lines, and which of them work at minute now (UTC) with each one's name. The
    T flags are on the half hour, so the minute passing while the test runs changes nothing."""
    base = now - now % 30
    working = f"T{letter(base - 60)}{letter(base + 120)}"
    later = f"T{letter(base + 180)}{letter(base + 240)}"
    zmh = 150 <= now <= 210  # zone 2's mail hour, 02:30 to 03:30 UTC
    lines = [
        ("Zone,2,Europe,Moscow,Zone_Coordinator,7-095-111-2233,9600,CM,IBN", "Europe", True),
        (",20,Zone_Mail_Hour_Only,Tver,Oleg_Orlov,7-0822-11-22-33,2400,V22", "Zone Mail Hour Only", zmh),
        ("Host,5020,Moscow_Net,Moscow,Net_Host,7-095-333-4455,33600,CM,V34", "Moscow Net", True),
        (f",101,Night_Owl_BBS,Moscow,Ivan_Petrov,7-095-555-6677,14400,V32B,U,{working}", "Night Owl BBS", True),
        (f",102,Later_Today,Moscow,Anna_Smirnova,7-095-666-7788,2400,V22,{later}", "Later Today", False),
        ("Down,105,Gone_BBS,Moscow,Nobody,7-095-777-8899,9600,CM", None, None),
        ("Pvt,103,Private_Point,Moscow,Hidden_Sysop,-Unpublished-,9600,CM,MO", "Private Point", True),
        ("Hold,104,Internet_Only,Moscow,Net_Admin,000-1-2-3-4,300,ITN,INA:bbs.example.org", "Internet Only", zmh),
    ]
    return [ln for ln, _, _ in lines], [(name, works) for _, name, works in lines if name is not None]


def nodelist(lines):
    body = "".join(ln + "\r\n" for ln in [";S A list written for the test"] + lines).encode("ascii")
    return (FIRST + f"{binascii.crc_hqx(body, 0):05d}\r\n").encode("ascii") + body + b"\x1a"


class Folder:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="zalvor-nodelist-e2e-")
        self.cache = os.path.join(self.path, "cache")
        self.settings = os.path.join(self.path, "zalvor.CFG")
        with open(self.settings, "wb") as f:
            f.write(DEFAULTS)

    def put(self, name, data):
        path = os.path.join(self.path, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def cached(self):
        folder = os.path.join(self.cache, "zalvor")
        if not os.path.isdir(folder):
            return {}
        return {n: os.stat(os.path.join(folder, n)).st_mtime_ns for n in sorted(os.listdir(folder))}

    def run(self, *args):
        env = {"TZ": "UTC", "XDG_CACHE_HOME": self.cache}
        return Terminal([os.path.join(BUILD, "zalvor"), "--config-file", self.settings, "--utc-offset", "+00:00"]
                        + list(args), cwd=self.path, env=env, prelude=PRELUDE)


def utc_minute():
    now = datetime.datetime.now(datetime.timezone.utc)
    return now.hour * 60 + now.minute


def list_rows(t, count):
    return [t.row_text(row, 3, 30).rstrip() for row in range(3, 3 + count)]


@suite.test
def the_viewer_shows_a_nodelists_nodes_and_marks_those_working_now(build):
    f = Folder()
    lines, shown = nodes(utc_minute())
    path = f.put("NODELIST.122", nodelist(lines))
    with f.run("--list", path) as t:
        wait_main_screen(t)
        t.wait_until(lambda: list_rows(t, len(shown))[-1] != "", what="the list's rows")
        check_equal(list_rows(t, len(shown) + 1), [name for name, _ in shown] + [""], "the list: every node but Down")
        check_equal(pane_name(t), "Europe", "the pane")
        t.wait_for_text("02/05/2014")
        t.send_keys("End")
        t.wait_until(lambda: pane_name(t) == shown[-1][0], what="the last node in the pane")
        t.wait_for_text("2:5020/104")
        t.send_keys("Tab")
        # Marked rows: light red on red; the others of the list light grey on blue.
        want = [0x4F if works else 0x17 for _, works in shown[:-1]]
        t.wait_until(lambda: [t.attr_at(3, r) for r in range(3, 2 + len(shown))] == want, timeout=10,
                     what=f"the working-now marks {want}")
        t.send_keys("Escape")
        check_orderly_end(t)
    first = f.cached()
    check_equal(len(first), 1, f"the cached lists: {first}")
    name = next(iter(first))
    check(name.startswith("NODELIST-") and name.endswith("-u+0000.DAT"), f"the cached list's name {name}")

    # Again: the list made the first time is opened as it is.
    with f.run("--list", path) as t:
        wait_main_screen(t)
        check_equal(pane_name(t), shown[-1][0], "the pane on the second start, at the position saved")
        t.send_keys("Escape")
        check_orderly_end(t)
    check_equal(f.cached(), first, "the cache after the second start (no import: the same file, the same time)")

    # Another part of it, or a changed nodelist, is another list; a zipped copy is the same one.
    with f.run("--list", path, "--net", "5020") as t:
        wait_main_screen(t)
        check_equal(list_rows(t, 6), ["Moscow Net", "Night Owl BBS", "Later Today", "Private Point", "Internet Only", ""],
                    "the list of net 5020")
        t.send_keys("Escape")
        check_orderly_end(t)
    check_equal(len(f.cached()), 2, "a list for --net 5020 beside the first")
    zipped = os.path.join(f.path, "NODELIST.Z22")
    with zipfile.ZipFile(zipped, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("NODELIST.122", nodelist(lines))
    with f.run("--list", zipped) as t:
        wait_main_screen(t)
        check_equal(list_rows(t, 1), ["Europe"], "the list of the zipped nodelist")
        t.send_keys("Escape")
        check_orderly_end(t)
    check_equal(len(f.cached()), 2, "the zipped nodelist uses the list of the plain one")


@suite.test
def a_nodelist_that_fails_its_crc_is_refused(build):
    f = Folder()
    data = bytearray(nodelist(nodes(utc_minute())[0]))
    data[data.index(b"\r\n") - 1] ^= 1
    path = f.put("NODELIST.122", bytes(data))
    with f.run("--list", path) as t:
        check_equal(t.wait_exit(), 2, "exit code")
        screen = t.capture().replace("\n", "")
        end = data.index(b"\r")
        stated = bytes(data[end - 5:end]).decode()
        check(f"NODELIST.122: CRC {stated} in its first line, " in screen and "computed" in screen, screen)
    check_equal(f.cached(), {}, "the cache")
    # An option of a nodelist with a list that is none.
    import subprocess
    plain = os.path.join(f.path, "RODO_ZEV.DAT")
    subprocess.run([os.path.join(BUILD, "zalvor-db"), "generate", "3", plain], check=True, capture_output=True)
    with f.run("--list", plain, "--zone", "2") as t:
        check_equal(t.wait_exit(), 2, "exit code of --zone with a list")
        check("are for a nodelist as the list" in t.capture().replace("\n", ""), t.capture())


if __name__ == "__main__":
    sys.exit(suite.run(BUILD))
