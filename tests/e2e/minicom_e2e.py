#!/usr/bin/env python3
"""End-to-end tests of the minicom dialing directory: the list tool's export loaded in the real
minicom (Debian's, 2.8) in tmux at 80x25.

    python3 tests/e2e/minicom_e2e.py BUILD_DIR

Each test makes a scratch HOME, exports a small list into HOME/.dialdir with the built
zalvor-db, starts `minicom -o` (no modem initialisation) on a pseudo-terminal of the test's
own as the device, opens the dialing directory with Ctrl-A D, and reads every entry back: the
row of the list (minicom shows 16 bytes of a name there) and the entry's edit window (the whole
name and the number).
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Suite, Terminal, check, check_equal, needs  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
suite = Suite("minicom")

# Name and phone as the list writes them, and the number minicom must show: what the viewer
# dials (the home area code 095 and the long-distance 8 are not dialled).
BBSES = [
    ("Северный Ветер", "(095) 123-45-67", "1234567"),
    ("Nova Orbit", "8-095-274-19-08", "2741908"),
    ("Без номера", "", ""),
    ("Щедрый Хуторок Цветущих Яблонь", "(0962) 31-77-05", "0962317705"),
    ("\"Ключ\" [ANSI] 100%", "274-19-09", "2741909"),
]

HEADER = bytes([0xAA, 0x55, 0x06, 0x00, 0x00, 0xD7]) + bytes(8)


def own_record(name, number):
    """An entry as minicom itself saves one: VT102, 9600 7E1, dialled once."""
    r = bytearray(215)
    r[0:len(name)] = name
    r[32:32 + len(number)] = number
    r[160] = 1
    r[161:165] = b"9600"
    r[169] = ord("E")
    r[172] = 0x02
    r[173] = ord("7")
    r[175:183] = b"20261224"
    r[184:189] = b"21:05"
    r[193:197] = (1).to_bytes(4, "big")
    r[213] = ord("1")
    return bytes(r)


OWN = [(b"My ISP", b"5551234"), (b"Work shell", b"5559876")]


def cut_utf8(text, size):
    return text.encode()[:size].decode(errors="ignore")


class Home:
    """A scratch HOME with the list file, and a pseudo-terminal for minicom's device."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="zalvor-minicom-e2e-")
        self.dialdir = os.path.join(self.path, ".dialdir")
        source = os.path.join(self.path, "list.txt")
        with open(source, "w", encoding="utf-8") as f:
            f.write("ListDate: 01/03/1996\n")
            for name, phone, _ in BBSES:
                f.write(f"[BBS]\nName: {name}\nPhone: \"{phone}\"\nExtraInfo: notes minicom cannot keep\n")
        self.list = os.path.join(self.path, "RODO_ZEV.DAT")
        r = subprocess.run([os.path.join(BUILD, "zalvor-db"), "build", source, self.list], capture_output=True)
        check(r.returncode == 0, f"zalvor-db build: {r.stderr.decode(errors='replace')}")
        self.master, self.slave = os.openpty()

    def export(self, *options):
        r = subprocess.run([os.path.join(BUILD, "zalvor-db"), "export", "minicom", self.list, self.dialdir,
                            *options], capture_output=True)
        check_equal(r.returncode, 0, f"export exit code ({r.stderr.decode(errors='replace')})")
        return r.stderr.decode()

    def minicom(self):
        needs("minicom")
        # minicom draws on its standard output, which the harness keeps for the program's
        # own output: it is pointed back at the terminal.
        command = f"exec minicom -o -D {os.ttyname(self.slave)} </dev/tty >/dev/tty 2>&1"
        return Terminal(["/bin/sh", "-c", command], cwd=self.path,
                        env={"HOME": self.path, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "xterm"},
                        job_control=False)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        os.close(self.master)
        os.close(self.slave)
        if not os.environ.get("ZALVOR_E2E_KEEP"):
            shutil.rmtree(self.path, ignore_errors=True)


def open_directory(t):
    t.wait_for_text("CTRL-A Z for help")
    t.send_keys("C-a", "d")
    t.wait_for_text("[Dialing Directory]")


def check_entries(t, expected):
    """expected: (name, number) in the order of the directory. Checks each row, then each
    entry's edit window; the highlight starts on the first entry."""
    lines = t.lines()
    top = next(i for i, line in enumerate(lines) if "Name" in line and "Number" in line) + 1
    for i, (name, number) in enumerate(expected):
        row = lines[top + i]
        check(f"{i + 1:>3}  {cut_utf8(name, 16)}" in row, f"row {i + 1} shows {name!r}: {row!r}")
        check(number in row, f"row {i + 1} shows the number {number!r}: {row!r}")
    check(f"{len(expected) + 1:>3}  " not in lines[top + len(expected)], "no further entry")
    t.send_keys("Right", "Right", "Right")  # the command bar: Dial, Find, Add, Edit
    for i, (name, number) in enumerate(expected):
        t.send_keys("Enter")
        t.wait_for_text("Change which setting?")
        shown = {line.split(":", 1)[0].strip("| +").split("-  ")[-1].strip(): line.split(":", 1)[1].strip("| +")
                 for line in t.lines() if " -  " in line and ":" in line}
        check_equal(shown.get("Name", "").rstrip(), cut_utf8(name, 31), f"entry {i + 1}'s name")
        check_equal(shown.get("Number", "").rstrip(), number, f"entry {i + 1}'s number")
        t.send_keys("Escape")
        t.wait_for_gone("Change which setting?")
        t.send_keys("Down")


def quit_minicom(t):
    t.send_keys("Escape")
    t.wait_for_gone("[Dialing Directory]")
    t.send_keys("C-a", "x")
    t.wait_for_text("Leave Minicom?")
    t.send_keys("Enter")
    check_equal(t.wait_exit(), 0, "minicom's exit code")


@suite.test
def every_name_and_number_loads_in_minicom(build):
    with Home() as home:
        summary = home.export()
        check("5 entries written, 1 without a number" in summary, f"summary: {summary!r}")
        check("minicom loses the notes" in summary, f"summary: {summary!r}")
        before = open(home.dialdir, "rb").read()
        with home.minicom() as t:
            open_directory(t)
            check_entries(t, [(name, number) for name, _, number in BBSES])
            quit_minicom(t)
        check_equal(open(home.dialdir, "rb").read(), before, "the directory after minicom read it")


@suite.test
def a_merge_keeps_the_users_own_entries(build):
    with Home() as home:
        own = HEADER + b"".join(own_record(n, p) for n, p in OWN)
        with open(home.dialdir, "wb") as f:
            f.write(own)
        r = subprocess.run([os.path.join(BUILD, "zalvor-db"), "export", "minicom", home.list, home.dialdir],
                           capture_output=True)
        check_equal(r.returncode, 1, "an export over the directory without --merge")
        check_equal(open(home.dialdir, "rb").read(), own, "the directory after the refusal")
        summary = home.export("--merge")
        check("of its own 2 entries kept, 0 replaced" in summary, f"summary: {summary!r}")
        merged = open(home.dialdir, "rb").read()
        check_equal(merged[:len(own)], own, "the user's header and entries, byte for byte")
        check_equal(len(merged), len(own) + 215 * len(BBSES), "the directory's size")
        # Once more: the list's entries are replaced where they stand, the user's stay.
        home.export("--merge")
        check_equal(open(home.dialdir, "rb").read(), merged, "the directory after a second merge")
        with home.minicom() as t:
            open_directory(t)
            check_entries(t, [(n.decode(), p.decode()) for n, p in OWN] +
                          [(name, number) for name, _, number in BBSES])
            quit_minicom(t)


if __name__ == "__main__":
    sys.exit(suite.run(BUILD))
