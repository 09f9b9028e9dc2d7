#!/usr/bin/env python3
"""End-to-end tests of the conversion in a real terminal (tmux, 80x25).

    python3 tests/e2e/export_e2e.py BUILD_DIR

Each test makes its own folder with a copy of the built program, a list made with the built
zalvor-db and a settings file, and runs the program with that folder as its current
directory, so the files named by default land there. F2 opens the conversion menu; the files
each entry writes are read back and checked against the layouts of the six formats.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Suite, Terminal, check, check_equal  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
suite = Suite("export")

MENU_TITLE = " Пpеобpазование в ... "
PROMPT = "Введите имя выходного файла:"
ENTRIES = ["Terminate 3.0", "Terminate 1.50", "Telemate 3.10, 4.00 and 4.11",
           "Формат, схожий с MBList", "Формат, схожий с BoardList", "Текстовый файл"]
DEFAULT_NAMES = ["TERM30.FON", "TERM15.FON", "TELE_ZBD.FON", "MBLIST", "BOARDLST.TXT", "ZAL_BBS.TXT"]
BANNER_LEAD_IN = 'Converted from "Zalvor BBS DataBase". '

BBSES = [
    dict(Name="Alpha Station", Phone="(095) 123-45-67", SysOpName="Ivan Alpha/Petr Beta",
         NetAddress="2:5020/1@fidonet", FreqTime="10:00-16:00", SysOpPhone="(095) 123-4568",
         Modem="USR Sportster", MinSpeed="2400", MaxSpeed="28800", WorkDays="Пн-Вс",
         WorkStart="00:00", WorkEnd="24:00", WorkStartWeekend="00:00", WorkEndWeekend="24:00"),
    dict(Name="Bravo Point", Phone="(096) 765-43-21", SysOpName="Petr Bravo", WorkDays="Пн-Пт",
         WorkStart="09:00", WorkEnd="18:00", WorkStartWeekend="00:00", WorkEndWeekend="24:00"),
    dict(Name="Борей", Phone="123-45-67", SysOpName="Сергей", WorkDays="Пн-Вс",
         WorkStart="09:00", WorkEnd="18:00", WorkStartWeekend="09:00", WorkEndWeekend="18:00"),
    dict(Name="Звезда", Phone="abc", SysOpName="/Анна", WorkDays="0x00",
         WorkStart="00:00", WorkEnd="24:00", WorkStartWeekend="00:00", WorkEndWeekend="00:00"),
]


def settings_image():
    """The 176 bytes of a settings file: Enter shows the full information, Ctrl-Enter dials."""
    image = bytearray(176)

    def text(offset, value, capacity):
        data = value.encode("cp866")
        image[offset] = len(data)
        image[offset + 1:offset + 1 + capacity] = data.ljust(capacity, b"\0")[:capacity]

    text(1, "John Doe", 30)
    text(32, "SysOp", 30)
    text(63, "-1:-1/-1.-1", 20)
    image[84:86] = (1).to_bytes(2, "little")
    image[86:88] = (1).to_bytes(2, "little")
    text(88, "ATDP", 40)
    text(129, "|", 40)
    image[170] = 3
    image[171:173] = (0x1C0D).to_bytes(2, "little")
    image[173:175] = (0x1C0A).to_bytes(2, "little")
    image[175] = 1
    return bytes(image)


class Folder:
    """A temporary folder with a copy of the program, its list and its settings."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="zalvor-export-e2e-")
        self.program = os.path.join(self.path, "zalvor")
        shutil.copy2(os.path.join(BUILD, "zalvor"), self.program)
        source = os.path.join(self.path, "list.txt")
        with open(source, "w", encoding="utf-8") as f:
            f.write("ListDate: 01/03/1996\n")
            for bbs in BBSES:
                f.write("[BBS]\n")
                for field, value in bbs.items():
                    f.write(f"{field}: {value}\n")
        r = subprocess.run([os.path.join(BUILD, "zalvor-db"), "build", source,
                            os.path.join(self.path, "RODO_ZEV.DAT")], capture_output=True)
        check(r.returncode == 0, f"zalvor-db build: {r.stderr.decode(errors='replace')}")
        os.remove(source)
        with open(os.path.join(self.path, "zalvor.CFG"), "wb") as f:
            f.write(settings_image())

    def files(self):
        return sorted(os.listdir(self.path))

    def read(self, name):
        with open(os.path.join(self.path, name), "rb") as f:
            return f.read()

    def lines(self, name):
        """A text file's lines as code page 866 decoded, each of which must end in CR LF."""
        data = self.read(name)
        check(data.endswith(b"\r\n"), f"{name} does not end in CR LF")
        return [line.decode("cp866") for line in data[:-2].split(b"\r\n")]

    def run(self):
        return Terminal([self.program], cwd=self.path)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if not os.environ.get("ZALVOR_E2E_KEEP"):
            shutil.rmtree(self.path, ignore_errors=True)
        return False


PROGRAM_FILES = ["RODO_ZEV.DAT", "zalvor", "zalvor.CFG"]


# --- the layouts the files must have ------------------------------------------------------

def counted(text, capacity):
    data = text.encode("cp866")[:capacity]
    return bytes([len(data)]) + data.ljust(capacity, b"\0")


def check_terminate(data, version, what):
    check_equal(len(data), 101 + 247 * (len(BBSES) + 1), f"{what}: length")
    check_equal(data[:5], b"\0" * 5, f"{what}: first bytes")
    check_equal(data[5:11], b"\x04" + version.encode() + b"\0", f"{what}: version")
    check_equal(data[11], 30, f"{what}: notice length")
    count = (len(BBSES) - 1).to_bytes(2, "little")
    check_equal((data[42:44], data[99:101]), (count, count), f"{what}: count words")
    check_equal(data[93:99], b"\x01\x00\x01\x01\x01\x00", f"{what}: the ones")
    check_equal(data[101:348], b"\0" * 247, f"{what}: blank entry")
    for k, bbs in enumerate(BBSES, start=1):
        entry = data[101 + 247 * k:101 + 247 * (k + 1)]
        check_equal(entry[0:31], counted(bbs["Name"], 30), f"{what}: name {k}")
        check_equal(entry[31:56], counted(bbs["Phone"][6:].ljust(20)[:20], 24), f"{what}: phone {k}")
        check_equal(entry[106:147], counted(bbs.get("SysOpName", ""), 40), f"{what}: operator {k}")
        check_equal((entry[219], entry[220]), (1, 7), f"{what}: end bytes {k}")


TELEMATE_SETTINGS = b" 57600N810     0  ..-..-.. AMNNNYNNNN0YN 00Z\r\n"


def check_telemate(folder, directory_name, memo_name):
    data = folder.read(directory_name)
    check_equal(len(data), 131 * len(BBSES), "Telemate directory length")
    phones = ["123-4567", "(096) 765-4321", "123-4567", ""]
    for k, bbs in enumerate(BBSES):
        entry = data[131 * k:131 * (k + 1)]
        check_equal(entry[0:64], bbs["Name"].encode("cp866").ljust(64), f"Telemate name {k + 1}")
        check_equal(entry[64:85], phones[k].encode().ljust(21), f"Telemate phone {k + 1}")
        check_equal(entry[85:], TELEMATE_SETTINGS, f"Telemate columns 85-130 of {k + 1}")
    check_equal(folder.lines(memo_name),
                ["1:24h", "2:09:00-18:00, WE: 24h", "3:09:00-18:00", "4:24h, WE: 00:00-00:00"],
                "memo lines")


def check_banner(line, what):
    check_equal(len(line), 73, f"{what}: banner length")
    check_equal(line[:38], BANNER_LEAD_IN, f"{what}: banner lead-in")


def bars(line):
    return [i for i, c in enumerate(line) if c in "│┌┬┐├┼┤└┴┘"]


MBLIST_TOP = ("┌───────────────────────────┬──────────────┬────────────────────┬───────┬"
              "───────────────────────────┬────────────────────┬──────────────┬────┬──────────────┐")
MBLIST_SPLIT = ("├───────────────────────────┼──────────────┼────────────────────┼───────┼"
                "─────────────┬─────────────┼────────────────────┼──────────────┼────┼──────────────┤")


def check_mblist(lines, what="MBList table"):
    check_equal(len(lines), 1 + 4 + len(BBSES) + 1 + 1, f"{what}: lines")
    check_banner(lines[0], what)
    check_equal(lines[1], MBLIST_TOP, f"{what}: first heading line")
    check_equal(lines[4], MBLIST_SPLIT, f"{what}: fourth heading line")
    check_equal(lines[-1], "", f"{what}: empty last line")
    for i, line in enumerate(lines[1:-1], start=1):
        check_equal(len(line), 157, f"{what}: length of line {i}")
    for k, bbs in enumerate(BBSES):
        row = lines[5 + k]
        check_equal(bars(row), bars(MBLIST_SPLIT), f"{what}: bars of row {k + 1}")
        check_equal(row[2:28], bbs["Name"].ljust(26)[:26], f"{what}: name {k + 1}")
        check_equal(row[30:42], bbs["Phone"][2:].ljust(12)[:12], f"{what}: phone {k + 1}")
        freq = "Yes" if bbs.get("FreqTime", "").strip() else "No "
        check_equal(row[138:141], freq, f"{what}: FREQ mark {k + 1}")
    check_equal(lines[5][101:121], "Ivan Alpha".ljust(20), f"{what}: first operator")
    check_equal(lines[5][122:136], "2:5020/1".ljust(14), f"{what}: bare address")
    check_equal(lines[5][66:72], "2400  ", f"{what}: lowest speed")
    check_equal(lines[8][101:121], " " * 20, f"{what}: operator that begins with /")


BOARDLIST_REGION = ("│ ■■ Zalvor & Zalvor Region │ 095-xxx-xxxx │                    │ local time is +0h │"
                    "                    │            │        │")
BOARDLIST_REGION_SPLIT = ("│                           │              │                    ├─────────────┬─────┤"
                          "                    │            │        │")


def check_boardlist(lines):
    check_equal(len(lines), 1 + 6 + len(BBSES) + 1 + 1, "BoardList table: lines")
    check_banner(lines[0], "BoardList table")
    check_equal(lines[5], BOARDLIST_REGION, "BoardList region row")
    check_equal(lines[6], BOARDLIST_REGION_SPLIT, "BoardList sixth heading line")
    check_equal(lines[-1], "", "BoardList empty last line")
    for i, line in enumerate(lines[1:-1], start=1):
        check_equal(len(line), 128, f"BoardList length of line {i}")
    codes = ["<<<", "24h", "<<<", "---"]
    weekdays = ["00:00-24:00", "09:00-18:00", "09:00-18:00", "00:00-24:00"]
    for k in range(len(BBSES)):
        row = lines[7 + k]
        check_equal(bars(row), bars(BOARDLIST_REGION_SPLIT), f"BoardList bars of row {k + 1}")
        check_equal(row[66:77], weekdays[k], f"BoardList weekday hours {k + 1}")
        check_equal(row[80:83], codes[k], f"BoardList weekend code {k + 1}")
        check_equal(row[106:118], " " * 12, f"BoardList empty address {k + 1}")
    check_equal(lines[7][119:127], "123-4568", "BoardList voice phone")


CAPTION_STARTS = [3, 36, 59, 82, 122, 162, 202, 242, 282, 322, 350, 359, 368, 411, 454, 471, 498,
                  521, 554, 587, 610, 633, 645, 658, 673, 696, 707]


def check_text_table(lines):
    check_equal(len(lines), 2 + len(BBSES), "text table: lines")
    check_banner(lines[0], "text table")
    heading = lines[1]
    check_equal(heading[2:32], "Hазвание BBS".ljust(30), "first caption")
    check_equal(heading[2].encode("cp866"), b"H", "Latin H of the first caption")
    check_equal(heading[706:866], "Дополнительная инфоpмация".ljust(160), "last caption")
    for i, line in enumerate(lines[1:], start=1):
        check_equal(len(line), 868, f"text table: length of line {i}")
        for start in CAPTION_STARTS:
            check_equal(line[start - 3:start - 1], "│ ", f"text table: bar before column at {start}, line {i}")
        check_equal(line[-1], "│", f"text table: last bar of line {i}")
    for k, bbs in enumerate(BBSES):
        check_equal(lines[2 + k][2:32], bbs["Name"].ljust(30), f"text table: name {k + 1}")
    check_equal(lines[2][58:78], "Пн Вт Сp Чт Пт Сб Вс", "text table: working days")
    check_equal(lines[5][58:78], " " * 20, "text table: no working day")


def check_written(folder, index, name):
    if index == 0:
        check_terminate(folder.read(name), "3.00", name)
    elif index == 1:
        check_terminate(folder.read(name), "1.50", name)
    elif index == 2:
        check_telemate(folder, name, os.path.splitext(name)[0] + ".MEM")
    elif index == 3:
        check_mblist(folder.lines(name))
    elif index == 4:
        check_boardlist(folder.lines(name))
    else:
        check_text_table(folder.lines(name))


# --- driving the program ------------------------------------------------------------------

def wait_main_screen(t):
    t.wait_for_text("Датиpован: ")
    t.wait_for_row(3, lambda r: r[39:69].strip() != "", what="the information pane")


def open_menu(t, index):
    t.send_keys("F2")
    t.wait_for_text(MENU_TITLE)
    for _ in range(index):
        t.send_keys("Down")
    t.send_keys("Enter")
    return t.wait_for_text(PROMPT)


def wait_gone(t, text):
    t.wait_until(lambda: text not in t.capture(), what=f"{text!r} to go")


def finish(t):
    """Waits until the menu has closed: the writer has returned and its files are closed."""
    wait_gone(t, MENU_TITLE)


def quit_program(t):
    t.send_keys("Escape")
    check_equal(t.wait_exit(), 0, "exit code")


# --- the tests ----------------------------------------------------------------------------

@suite.test
def menu_shows_the_six_formats_and_esc_writes_nothing(build):
    with Folder() as f:
        with f.run() as t:
            wait_main_screen(t)
            before = t.lines()
            t.send_keys("F2")
            t.wait_for_text(MENU_TITLE)
            check_equal(t.row_text(9, 25, 25) + t.row_text(17, 55, 55), "┌┘", "menu corners")
            check(MENU_TITLE in t.row_text(9, 25, 55), "menu title in its top edge")
            for i, entry in enumerate(ENTRIES):
                check_equal(t.row_text(10 + i, 26, 54).rstrip(), entry, f"menu entry {i + 1}")
            t.send_keys("Escape")
            wait_gone(t, MENU_TITLE)
            check_equal(t.lines(), before, "screen after Esc in the menu")
            check_equal(f.files(), PROGRAM_FILES, "files after Esc in the menu")
            quit_program(t)


@suite.test
def every_entry_writes_its_default_file(build):
    with Folder() as f:
        with f.run() as t:
            wait_main_screen(t)
            before = t.lines()
            for index, name in enumerate(DEFAULT_NAMES):
                open_menu(t, index)
                # The prompt stands over the menu, with the default name in its field.
                check(MENU_TITLE in t.row_text(9, 25, 55), f"menu under the prompt of {name}")
                check_equal(t.row_text(16, 20, 19 + len(name)), name, f"default name of entry {index + 1}")
                t.send_keys("Escape")  # accepts the default name
                finish(t)
                check_equal(t.lines(), before, f"screen after writing {name}")
                check_written(f, index, name)
            v30, v15 = f.read("TERM30.FON"), f.read("TERM15.FON")
            differ = [i for i, (a, b) in enumerate(zip(v30, v15)) if a != b]
            check(all(6 <= i <= 9 for i in differ), f"the Terminate versions differ at {differ}")
            check_equal(f.files(), sorted(PROGRAM_FILES + DEFAULT_NAMES + ["TELE_ZBD.MEM"]), "files written")
            quit_program(t)


@suite.test
def typed_names_are_trimmed_and_may_be_cyrillic(build):
    with Folder() as f:
        with f.run() as t:
            wait_main_screen(t)
            for index, typed, name in ((3, "  my table.txt  ", "my table.txt"),
                                       (2, " Телемат.dir", "Телемат.dir")):
                open_menu(t, index)
                t.send_keys(*["DC"] * 40)
                t.wait_for_row(16, lambda r: r[19:59] == "·" * 40, what="an empty field")
                t.send_text(typed)
                t.send_keys("Enter")
                finish(t)
                check(name in f.files(), f"{name!r} not written: {f.files()}")
                check_written(f, index, name)
            check("Телемат.MEM" in f.files(), "the memo file beside the directory file")
            quit_program(t)


@suite.test
def after_an_export_the_same_bbs_is_shown(build):
    with Folder() as f:
        with f.run() as t:
            wait_main_screen(t)
            t.send_keys("Down", "Down")
            t.wait_until(lambda: t.row_text(3, 40, 69).rstrip() == "Борей", what="the pane to show the third")
            before = t.lines()
            t.send_keys("Enter")  # the full information window
            t.wait_until(lambda: t.lines() != before, what="the full information window")
            info = t.lines()
            t.send_keys("Escape")
            t.wait_until(lambda: t.lines() == before, what="the list again")
            for index in (5, 0):  # a table that reads every record, a directory that seeks
                open_menu(t, index)
                t.send_keys("Escape")
                finish(t)
                check_equal(t.lines(), before, "list and pane after the export")
            t.send_keys("Enter")
            t.wait_until(lambda: t.lines() != before, what="the full information window")
            check_equal(t.lines(), info, "full information after the export")
            t.send_keys("Escape")
            t.wait_until(lambda: t.lines() == before, what="the list again")
            quit_program(t)


if __name__ == "__main__":
    sys.exit(suite.run(BUILD))
