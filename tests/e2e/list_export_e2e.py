#!/usr/bin/env python3
"""zalvor-db export as a script uses it: JSON and CSV read back by python's own modules (and
jq where installed) and compared field by field with the records decoded here from the list
file's bytes; standard output; an OUT that exists; a folder the user cannot write; and every
example of the README, run in a shell as it stands.

    python3 tests/e2e/list_export_e2e.py BUILD_DIR
"""

import csv
import io
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from datetime import date

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Suite, check, check_equal, have  # noqa: E402

suite = Suite("list_export")
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(BUILD, "zalvor-db")

# The record layout of the list file, as the README gives it: name, kind, offset, capacity.
TEXTS = [("Name", 0, 30), ("Phone", 31, 20), ("WorkTime", 52, 37), ("FreqTime", 90, 37), ("MailTime", 128, 37),
         ("WorkTimeWeekend", 166, 37), ("FreqTimeWeekend", 204, 37), ("MailTimeWeekend", 242, 37),
         ("Modem", 280, 25), ("SysOpName", 306, 40), ("SysOpPhone", 347, 14), ("SysOpCallTime", 362, 24),
         ("NetAddress", 387, 40), ("BbsSoftware", 428, 20), ("Terminal", 449, 20), ("Location", 470, 20),
         ("MailSoftware", 491, 20), ("OnlineAccess", 512, 30), ("Orientation", 543, 70), ("ExtraInfo", 614, 160),
         ("ValidUntil", 775, 9)]
FIELDS = [(n, "text", o, c) for n, o, c in TEXTS] + [
    ("WorkDays", "days", 785, 0), ("MinSpeed", "speed", 786, 0), ("MaxSpeed", "speed", 790, 0),
    ("WorkStart", "minutes", 794, 0), ("WorkEnd", "minutes", 796, 0), ("WorkStartWeekend", "minutes", 798, 0),
    ("WorkEndWeekend", "minutes", 800, 0), ("HasRip", "flag", 810, 0), ("IsPublic", "flag", 811, 0),
    ("HasIemsi", "flag", 812, 0)]
DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
ADDEND = 0x5A4C5652


def tool(*args, cwd=None, stdin=None, preexec=None):
    return subprocess.run([TOOL] + list(args), capture_output=True, timeout=120, cwd=cwd, input=stdin)


def seal(record):
    return record[:813] + struct.pack("<I", (zlib.crc32(record[:813]) + ADDEND) & 0xFFFFFFFF)


def decode(path):
    """The list's records as the export must give them, from the file's bytes."""
    data = open(path, "rb").read()
    day_number = struct.unpack_from("<i", data, 58)[0]
    count = struct.unpack_from("<H", data, 82)[0]
    records = []
    for i in range(count):
        r = data[88 + i * 817:88 + (i + 1) * 817]
        rec = {"number": i + 1}
        for name, kind, at, cap in FIELDS:
            if kind == "text":
                rec[name] = r[at + 1:at + 1 + min(r[at], cap)].decode("cp866")
            elif kind == "days":
                rec[name] = {"days": [d for b, d in enumerate(DAYS) if r[at] >> b & 1], "byte": r[at]}
            elif kind == "speed":
                rec[name] = struct.unpack_from("<i", r, at)[0]
            elif kind == "minutes":
                m = struct.unpack_from("<H", r, at)[0]
                rec[name] = {"time": f"{m // 60:02d}:{m % 60:02d}", "minutes": m}
            else:  # true or false, or the byte itself when it is neither 0 nor 1
                rec[name] = r[at] != 0 if r[at] <= 1 else r[at]
        check_value = struct.unpack_from("<I", r, 813)[0]
        rec["CheckValue"] = check_value
        rec["verified"] = (zlib.crc32(r[:813]) + ADDEND) & 0xFFFFFFFF == check_value
        records.append(rec)
    return date.fromordinal(day_number - 1721425).isoformat(), day_number, records


AWKWARD_SOURCE = """ListDate: 01/03/1996
[BBS]
Name: Сеpвеp "Кpуг", Залвоp
Phone: (095) 123-45-67
SysOpName: Иван/Ivan, "Петров"
Modem: USR, V.34
ExtraInfo: "  две строки, запятые, ""кавычки"" и \\обратная черта  "
WorkDays: Пн-Пт
WorkStart: 22:00
WorkEnd: 06:00
IsPublic: yes
[BBS]
[BBS]
Name: Overlong
WorkDays: 0x80
MinSpeed: -2400
HasRip: 7
"""


class Lists:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="zalvor-list-export-e2e-")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)

    def file(self, name):
        return os.path.join(self.path, name)

    def awkward(self):
        """The awkward list: look-alike letters, empty fields, commas, quotes and a backslash,
        a record of nothing but zeros, length bytes beyond their fields and a line break."""
        src = self.file("awkward.txt")
        open(src, "w", encoding="utf-8").write(AWKWARD_SOURCE)
        out = self.file("awkward.dat")
        r = tool("build", src, out)
        check_equal(r.returncode, 0, f"build: {r.stderr.decode()}")
        data = bytearray(open(out, "rb").read())
        rec = bytearray(data[88 + 2 * 817:88 + 3 * 817])
        rec[0] = 200  # Name: a length byte beyond its 30 characters
        rec[1:31] = b"W" * 30
        rec[347] = 255  # SysOpPhone
        rec[348:362] = b"8-095-1234567,"
        extra = "a line\r\nbreak, \"quoted\"\ttab".encode("cp866")
        rec[614] = len(extra)
        rec[615:615 + len(extra)] = extra
        data[88 + 2 * 817:88 + 3 * 817] = seal(bytes(rec))
        open(out, "wb").write(bytes(data))
        return out

    def sample(self):
        return os.path.join(BUILD, "RODO_ZEV.DAT")

    def empty(self):
        out = self.file("empty.dat")
        check_equal(tool("generate", "0", out).returncode, 0, "an empty list")
        return out


def check_json(doc, path, what):
    list_date, day_number, records = decode(path)
    check_equal(list(doc.keys()), ["list_date", "list_day_number", "records"], f"the top keys ({what})")
    check_equal(doc["list_date"], list_date, f"list_date ({what})")
    check_equal(doc["list_day_number"], day_number, f"list_day_number ({what})")
    check_equal(len(doc["records"]), len(records), f"the number of records ({what})")
    for got, want in zip(doc["records"], records):
        derived = {k: got.pop(k) for k in ("phone_formatted", "dial_digits")}
        check_equal(list(got.keys()), list(want.keys()), f"the keys of record {want['number']} ({what})")
        for key in want:
            check_equal(got[key], want[key], f"{key} of record {want['number']} ({what})")
        check_equal(derived["dial_digits"], re.sub(r"\D", "", derived["phone_formatted"]),
                    f"the dial digits of record {want['number']} ({what})")


def check_csv(text, path, what):
    _, _, records = decode(path)
    rows = list(csv.reader(io.StringIO(text, newline="")))
    header, rows = rows[0], rows[1:]
    check_equal(len(rows), len(records), f"the number of rows ({what})")
    for row, want in zip(rows, records):
        got = dict(zip(header, row))
        check_equal(len(row), len(header), f"the columns of record {want['number']} ({what})")
        for key, value in want.items():
            if isinstance(value, dict) and "days" in value:
                expected = {key + ".days": " ".join(value["days"]), key + ".byte": str(value["byte"])}
            elif isinstance(value, dict):
                expected = {key + ".time": value["time"], key + ".minutes": str(value["minutes"])}
            elif isinstance(value, bool):
                expected = {key: "true" if value else "false"}
            else:
                expected = {key: str(value)}
            for column, v in expected.items():
                check_equal(got[column], v, f"{column} of record {want['number']} ({what})")


@suite.test
def json_and_csv_read_back_field_by_field(build):
    with Lists() as lists:
        for name, path in (("awkward", lists.awkward()), ("sample", lists.sample()), ("empty", lists.empty())):
            for compact in (False, True):
                r = tool("export", "json", path, "-", *(["--compact"] if compact else []))
                check_equal(r.returncode, 0, f"json of the {name} list: {r.stderr.decode()}")
                text = r.stdout.decode("utf-8")
                check_equal(text.count("\n") == 1, compact, f"one line exactly when compact ({name})")
                check_json(json.loads(text), path, f"{name} list, json")
                if have("jq", part="the JSON export through jq"):
                    jq = subprocess.run(["jq", "-r", ".records[].Name"], input=r.stdout, capture_output=True)
                    check_equal(jq.returncode, 0, f"jq over the {name} list: {jq.stderr.decode()}")
                    check_equal(jq.stdout.decode().splitlines(),
                                [rec["Name"] for rec in decode(path)[2] if "\n" not in rec["Name"]],
                                f"the names through jq ({name})")
            out = lists.file(name + ".csv")
            r = tool("export", "csv", path, out)
            check_equal(r.returncode, 0, f"csv of the {name} list: {r.stderr.decode()}")
            check_csv(open(out, encoding="utf-8", newline="").read(), path, f"{name} list, csv")
            r = tool("export", "csv", path, "-", "--bom")
            check(r.stdout.startswith(b"\xef\xbb\xbf"), f"--bom starts with one ({name})")
            check_csv(r.stdout.decode("utf-8-sig"), path, f"{name} list, csv with --bom")


@suite.test
def a_damaged_record_sends_nothing_to_standard_output(build):
    """Standard output cannot be taken back: a damaged record far into a list that fills many
    of the tool's writes stops the export before its first byte; --keep-going writes it all."""
    with Lists() as lists:
        path = lists.file("long.dat")
        check_equal(tool("generate", "2000", path).returncode, 0, "a list of 2000")
        data = bytearray(open(path, "rb").read())
        data[88 + 1899 * 817 + 700] ^= 1  # record 1900
        open(path, "wb").write(bytes(data))
        for fmt in ("json", "csv"):
            r = tool("export", fmt, path, "-")
            check_equal((r.returncode, r.stdout), (1, b""), f"{fmt} of a damaged list to standard output")
            check_equal(r.stderr.decode(), f"zalvor-db: {path}: record 1900: damaged: its check value does not "
                        "match\nzalvor-db: 1 damaged record; standard output is not written (--keep-going "
                        "writes them, marked)\n", f"the report ({fmt})")
            r = tool("export", fmt, path, "-", "--keep-going")
            check_equal(r.returncode, 0, f"{fmt} --keep-going: {r.stderr.decode()}")
            if fmt == "json":
                records = json.loads(r.stdout)["records"]
            else:
                records = list(csv.DictReader(io.StringIO(r.stdout.decode("utf-8"), newline="")))
            check_equal(len(records), 2000, f"every record ({fmt})")
            check_equal([rec["number"] for rec in records if rec["verified"] in (False, "false")],
                        [1900] if fmt == "json" else ["1900"], f"the damaged one marked ({fmt})")


@suite.test
def import_takes_back_what_scripts_and_spreadsheets_write(build):
    """A list through jq on a pipe into import json -, and through Python's csv module as a
    spreadsheet of a decimal-comma locale writes it (";", BOM, every cell quoted), each the
    same list again."""
    with Lists() as lists:
        generated = lists.file("generated.dat")
        check_equal(tool("generate", "500", generated, "--seed", "9").returncode, 0, "generate")
        for name, path in (("generated", generated), ("sample", lists.sample())):
            want = open(path, "rb").read()
            out = lists.file(name + ".back")
            exported = tool("export", "json", path, "-").stdout
            r = tool("import", "json", "-", out, "--force", stdin=exported)
            check_equal(r.returncode, 0, f"import json - ({name}): {r.stderr.decode()}")
            check(open(out, "rb").read() == want, f"the {name} list back from standard input")
            check(b"from json standard input" in r.stderr, f"the summary names standard input: {r.stderr!r}")
            if have("jq", part="a list reordered through jq"):
                sorted_json = subprocess.run(["jq", ".records |= reverse"], input=exported, capture_output=True).stdout
                r = tool("import", "json", "-", out, "--force", stdin=sorted_json)
                check_equal(r.returncode, 0, f"import of jq's output ({name}): {r.stderr.decode()}")
                body = open(out, "rb").read()[88:]
                records = [want[88 + i:88 + i + 817] for i in range(0, len(want) - 88, 817)]
                check(body == b"".join(reversed(records)), f"the {name} list reversed by jq")
            rows = list(csv.reader(io.StringIO(tool("export", "csv", path, "-").stdout.decode("utf-8"), newline="")))
            sheet = io.StringIO(newline="")
            writer = csv.writer(sheet, delimiter=";", quoting=csv.QUOTE_ALL, lineterminator="\r\n")
            for row in rows:
                writer.writerow(row[1:] + row[:1])  # the number column moved to the end
            csv_file = lists.file(name + ".csv")
            open(csv_file, "w", encoding="utf-8-sig", newline="").write(sheet.getvalue())
            r = tool("import", "csv", csv_file, out, "--force", "--date", "01/03/1996")
            check_equal(r.returncode, 0, f"import csv of Python's sheet ({name}): {r.stderr.decode()}")
            check(open(out, "rb").read() == want, f"the {name} list back from Python's sheet")


@suite.test
def an_existing_out_stays_unless_forced_and_a_readonly_folder_keeps_it(build):
    with Lists() as lists:
        sample = lists.sample()
        out = lists.file("bbs.json")
        open(out, "w").write("old")
        r = tool("export", "json", sample, out)
        check_equal((r.returncode, r.stderr.decode()), (1, f"zalvor-db: {out} exists; --force replaces it\n"),
                    "the refusal")
        check_equal(open(out).read(), "old", "the old file after the refusal")
        r = tool("export", "json", sample, out, "--force")
        check_equal(r.returncode, 0, f"--force: {r.stderr.decode()}")
        check_json(json.load(open(out, encoding="utf-8")), sample, "after --force")

        # A folder the user cannot write (run as an unprivileged user where we are root, with
        # a copy of the list that user may read wherever the build lies).
        sample = lists.file("readable.dat")
        shutil.copy(lists.sample(), sample)
        os.chmod(sample, 0o644)
        locked = lists.file("locked")
        os.makedirs(locked)
        old = os.path.join(locked, "ZAL_BBS.TXT")
        open(old, "wb").write(b"the old table\r\n")
        os.chmod(old, 0o666)
        os.chmod(locked, 0o555)
        os.chmod(lists.path, 0o755)
        prefix = []
        if os.geteuid() == 0:
            prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        for fmt in ("text", "json", "telemate"):
            name = old if fmt != "telemate" else os.path.join(locked, "TELE.FON")
            r = subprocess.run(prefix + [TOOL, "export", fmt, sample, name, "--force"], capture_output=True,
                               timeout=60)
            check_equal(r.returncode, 1, f"{fmt} into a read-only folder")
            check_equal(r.stderr.decode(), f"zalvor-db: {name}: Permission denied\n", f"the report ({fmt})")
            check_equal(open(old, "rb").read(), b"the old table\r\n", f"the old file ({fmt})")
            check_equal(sorted(os.listdir(locked)), ["ZAL_BBS.TXT"], f"no file left in the folder ({fmt})")
        os.chmod(locked, 0o755)


def readme_examples():
    """The examples of the README's section on the export command, as written there: the
    example column of its table of formats, then the lines of its shell blocks."""
    readme = open(os.path.join(SOURCE, "README.md"), encoding="utf-8").read()
    section = readme[readme.index("## Converting from the command line"):]
    section = section[:section.index("\n## ", 1)]
    table = [m.replace("\\|", "|") for m in re.findall(r"\| `([^`]*zalvor-db export [^`]*)` \|", section)]
    blocks = [line for block in re.findall(r"```sh\n(.*?)```", section, re.S) for line in block.splitlines()
              if "zalvor-db export" in line]
    return table, blocks


def export_words(example):
    """The words of the export command in an example: zalvor-db export FORMAT DATABASE OUT ..."""
    words = example.split(" |")[0].split("#")[0].split()
    return words[words.index("zalvor-db"):]


@suite.test
def every_readme_example_works_as_pasted(build):
    table, blocks = readme_examples()
    with Lists() as lists:
        shutil.copy(lists.sample(), lists.file("RODO_ZEV.DAT"))
        # A new user's home: none of the terminal programs has ever run, so their folders are not there.
        home = lists.file("home")
        os.mkdir(home)
        env = dict(os.environ, HOME=home, PATH=BUILD + os.pathsep + os.environ.get("PATH", ""))
        help_text = subprocess.run(["zalvor-db", "export", "--help"], capture_output=True, env=env).stdout.decode()
        formats = re.findall(r"^  ([a-z0-9]+) ", help_text.split("Formats:")[1].split("\n\n")[0], re.M)
        check_equal(sorted({export_words(e)[2] for e in table}), sorted(formats), "an example for each format")
        for example in table:
            check(example.split(" |")[0] in help_text, f"{example} is in --help too")
        # A merge is run twice: into the folder as a new user has it, then into what the first run
        # wrote, as each new list is merged; the same list again changes nothing.
        runs = [(e, 0) for e in table + blocks] + [(e, 1) for e in table + blocks if "--merge" in e.split()]
        for example, again in runs:
            for program in ("jq", "less"):
                if f"| {program}" in example and not have(program, part=example):
                    break
            else:
                words = export_words(example)
                out = words[4]
                if out.startswith("~/"):
                    out = os.path.join(home, out[2:])
                elif out != "-":
                    out = lists.file(out)
                before = open(out, "rb").read() if again else None
                r = subprocess.run(["bash", "-o", "pipefail", "-c", example], cwd=lists.path, env=env,
                                   capture_output=True, timeout=60)
                check_equal(r.returncode, 0, f"{example}{' again' if again else ''}: {r.stderr.decode()}")
                if out == "-":
                    lines = r.stdout.decode().splitlines()
                    if "jq" in example:
                        check_equal(len(lines), 48, f"{example}: a name a line")
                    else:
                        check(len(lines) > 48, f"{example}: the phone book on standard output")
                elif again:
                    check_equal(open(out, "rb").read(), before, f"{example}, run again, changes nothing")
                else:
                    check(os.path.getsize(out) > 0, f"{example} wrote {words[4]}")
        check(os.path.exists(lists.file("TELE_ZBD.MEM")), "the Telemate memo file beside its directory")
        for name in (".config/syncterm/syncterm.lst", ".qodem/fonebook.txt", ".dialdir",
                     ".config/icy_term/phonebook.toml"):
            check(os.path.isfile(os.path.join(home, name)), f"~/{name} where the program reads it")


if __name__ == "__main__":
    sys.exit(suite.run(BUILD))
