#!/usr/bin/env python3
"""End-to-end tests of the dialing directories as a user makes them: the built zalvor-db on a
list built from its source, and each file read back by a reader that is not ours.

    python3 tests/e2e/phonebooks_e2e.py BUILD_DIR

IcyTerm's phone book is read with python's tomllib, which must give back every entry; the
qodem phone book is read as qodem's loader reads it (an entry ends at keybindings_filename, its
notes at the first line that starts "END"); the SyncTERM list with configparser, which also
refuses two sections of one name.
"""

import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import tomllib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Suite, check, check_equal  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
suite = Suite("phonebooks")

BBSES = [
    dict(Name="Северный Ветер", Phone="(095) 123-45-67", SysOpName="Иван Петров", Modem="USR Courier",
         MinSpeed="2400", MaxSpeed="28800", NetAddress="2:5020/999@fidonet", WorkTime="22:00-06:00"),
    dict(Name="\"Ключ\" \\ BBS", Phone="8-095-274-19-08", ExtraInfo="END"),
    dict(Name="Без номера", Phone="", Location="Залвор"),
    dict(Name="СЕВЕР", Phone="274-19-09"),
    dict(Name="Север", Phone="274-19-10"),
]
DIGITS = ["1234567", "2741908", "", "2741909", "2741910"]


class Folder:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="zalvor-phonebooks-e2e-")
        source = os.path.join(self.path, "list.txt")
        with open(source, "w", encoding="utf-8") as f:
            f.write("ListDate: 01/03/1996\n")
            for b in BBSES:
                f.write("[BBS]\n" + "".join(f'{k}: "{v}"\n' for k, v in b.items()))
        self.list = os.path.join(self.path, "RODO_ZEV.DAT")
        r = subprocess.run([os.path.join(BUILD, "zalvor-db"), "build", source, self.list], capture_output=True)
        check(r.returncode == 0, f"zalvor-db build: {r.stderr.decode(errors='replace')}")

    def export(self, fmt, *extra):
        out = os.path.join(self.path, "out." + fmt)
        r = subprocess.run([os.path.join(BUILD, "zalvor-db"), "export", fmt, self.list, out, *extra],
                           capture_output=True)
        check_equal(r.returncode, 0, f"export {fmt} ({r.stderr.decode(errors='replace')})")
        check(f"{len(BBSES)} entries written, 1 without a number" in r.stderr.decode(), r.stderr.decode())
        return open(out, "rb").read()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if not os.environ.get("ZALVOR_E2E_KEEP"):
            shutil.rmtree(self.path, ignore_errors=True)


@suite.test
def icyterm_phonebook_reads_back_in_tomllib(build):
    with Folder() as f:
        book = tomllib.loads(f.export("icyterm").decode("utf-8"))
        check_equal(book["version"], "1.1.0", "version")
        got = [(a["system_name"], a["address"], a["protocol"], a["terminal_type"], a["screen_mode"])
               for a in book["addresses"]]
        want = [(b["Name"], d, "Modem", "Ansi", "Vga(80, 25)") for b, d in zip(BBSES, DIGITS)]
        check_equal(got, want, "the addresses")
        first = book["addresses"][0]["comment"]
        for part in ["Телефон: (095) 123-45-67", "Иван Петров", "2:5020/999@fidonet", "2400-28800", "22:00-06:00"]:
            check(part in first, f"{part!r} in the comment {first!r}")


@suite.test
def qodem_reads_every_entry_with_its_notes(build):
    with Folder() as f:
        text = f.export("qodem").decode("utf-8")
        entries, entry, notes = [], None, None
        for line in text.split("\n"):
            line = line.rstrip()
            if notes is not None:
                if line and "END".startswith(line):
                    entry["notes"], notes = notes, None
                else:
                    notes.append(line)
            elif entry is None:
                if line.strip() == "[entry]":
                    entry = {}
            elif "=" in line:
                key, value = line.strip().split("=", 1)
                if key == "notes":
                    notes = []
                elif key == "keybindings_filename":
                    entries.append(entry)
                    entry = None
                else:
                    entry[key] = value
        check_equal([(e["name"], e["address"], e["method"], e["codepage"]) for e in entries],
                    [(b["Name"], d, "MODEM", "CP866") for b, d in zip(BBSES, DIGITS)], "the entries")
        check("Дополнительно: END" in entries[1]["notes"], f"the notes {entries[1]['notes']!r}")
        check(all("username" in e and "password" in e for e in entries), "username and password in every entry")


@suite.test
def syncterm_sections_are_unique_and_plain(build):
    with Folder() as f:
        data = f.export("syncterm")
        check(all(b < 0x80 for b in data), "ASCII only")
        ini = configparser.ConfigParser(interpolation=None, strict=True)
        ini.optionxform = str
        ini.read_string(data.decode("ascii"))  # strict: a repeated section is an error
        check_equal(ini.sections(), ["Severnyi Veter", "\"Kliuch\" \\ BBS", "Bez nomera", "SEVER", "Sever 2"],
                    "the sections")
        check_equal([ini[s]["Address"] for s in ini.sections()], DIGITS, "the numbers")
        check(all(ini[s]["ConnectionType"] == "Modem" for s in ini.sections()), "every entry a modem")


if __name__ == "__main__":
    sys.exit(suite.run(BUILD))
