#!/usr/bin/env python3
"""End-to-end tests of the whole viewer in a real terminal (tmux, 80x25).

    python3 tests/e2e/viewer_e2e.py BUILD_DIR

Each test makes its own folder with a copy of the built program, a list made with the built
zalvor-db and, where the test needs them, settings written byte for byte; so the list and the
settings file lie beside the program as they do in use. After every end the terminal's modes,
the user's screen and the banner above the cursor are checked.
"""

import datetime
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Suite, Terminal, check, check_equal, vga_attr  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
suite = Suite("viewer")

BANNER = '"Zalvor BBS Viewer/Converter". Free software (c) 1996, no warranty'
PRELUDE = "user screen before the start"
KEY_LINE = " [F1] Информация, [F2] Конвертация, [F3] *Регистрация BBS, [F4] *Импорт "
LIST_DATE = datetime.date(1996, 3, 1)

ALL_DAY = {"WorkDays": "Пн-Вс", "WorkStart": "00:00", "WorkEnd": "24:00",
           "WorkStartWeekend": "00:00", "WorkEndWeekend": "24:00"}
NEVER = {"WorkDays": "0x00"}

# The list of most tests: names to search in Latin and Cyrillic, BBSes working at every hour
# and one that never works.
BBSES = [
    dict(Name="Alpha Station", Phone="(095) 123-45-67", SysOpName="Ivan Alpha", **ALL_DAY),
    dict(Name="Bravo Point", Phone="(095) 765-43-21", SysOpName="Petr Bravo", **NEVER),
    dict(Name="Charlie Node", Phone="(096) 222-33-44", SysOpName="Oleg Charlie", **ALL_DAY),
    dict(Name="Борей", Phone="(095) 111-22-33", SysOpName="Сергей", **NEVER),
    dict(Name="Звезда", Phone="(095) 999-88-77", SysOpName="Анна", **ALL_DAY),
]


# --- settings images ----------------------------------------------------------------------

def text_field(image, offset, text, capacity):
    data = text.encode("cp866")
    image[offset] = len(data)
    image[offset + 1:offset + 1 + capacity] = data.ljust(capacity, b"\0")[:capacity]


def settings(prefix="ATDP", suffix="|", policy=3, info_key=0x1C0D, dial_key=0x1C0A, extend=1,
             current=1, top=1, sender="John Doe", recipient="SysOp", address="-1:-1/-1.-1"):
    """The 176 bytes of a settings file, laid out by their offsets."""
    image = bytearray(176)
    text_field(image, 1, sender, 30)
    text_field(image, 32, recipient, 30)
    text_field(image, 63, address, 20)
    image[84:86] = (current & 0xFFFF).to_bytes(2, "little")
    image[86:88] = (top & 0xFFFF).to_bytes(2, "little")
    text_field(image, 88, prefix, 40)
    text_field(image, 129, suffix, 40)
    image[170] = policy
    image[171:173] = info_key.to_bytes(2, "little")
    image[173:175] = dial_key.to_bytes(2, "little")
    image[175] = extend
    return bytes(image)


DEFAULTS = settings()


# --- a program folder ---------------------------------------------------------------------

class Folder:
    """A temporary folder holding a copy of the program and, beside it, its list."""

    def __init__(self, bbses=BBSES, generate=None, name="zalvor", date=LIST_DATE):
        self.path = tempfile.mkdtemp(prefix="zalvor-viewer-e2e-")
        self.program = os.path.join(self.path, name)
        shutil.copy2(os.path.join(BUILD, "zalvor"), self.program)
        self.list = os.path.join(self.path, "RODO_ZEV.DAT")
        self.settings = os.path.join(self.path, name + ".CFG")
        if generate is not None:
            self.tool("generate", str(generate), self.list)
        elif bbses is not None:
            source = os.path.join(self.path, "list.txt")
            with open(source, "w", encoding="utf-8") as f:
                f.write(f"ListDate: {date:%d/%m/%Y}\n")
                for bbs in bbses:
                    f.write("[BBS]\n")
                    for field, value in bbs.items():
                        f.write(f"{field}: {value}\n")
            self.tool("build", source, self.list)

    def tool(self, *args):
        import subprocess
        r = subprocess.run([os.path.join(BUILD, "zalvor-db")] + list(args), capture_output=True)
        check(r.returncode == 0, f"zalvor-db {' '.join(args)}: {r.stderr.decode(errors='replace')}")

    def write_settings(self, data):
        with open(self.settings, "wb") as f:
            f.write(data)

    def read_settings(self):
        with open(self.settings, "rb") as f:
            return f.read()

    def has_settings(self):
        return os.path.exists(self.settings)

    def run(self, *args):
        return Terminal([self.program] + list(args), cwd=self.path, prelude=PRELUDE)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if not os.environ.get("ZALVOR_E2E_KEEP"):
            shutil.rmtree(self.path, ignore_errors=True)
        return False


# --- what every end leaves ----------------------------------------------------------------

def check_terminal_given_back(t, banner=True):
    """The modes as found, the normal screen, and (after the banner) the banner on the line
    below the user's screen with the cursor at the start of the next line."""
    check_equal(t.stty_after, t.stty_before, "terminal modes after the end")
    check(not t.alternate_screen(), "the alternate screen is still on")
    lines = t.lines()
    check(lines[0].rstrip() == PRELUDE, f"the user's screen is gone: {lines[0]!r}")
    if banner:
        check_equal(lines[1].rstrip(), BANNER, "the banner line")
        col, row, visible = t.cursor()
        check_equal((col, row), (1, 3), "cursor after the end")
        check(visible, "the cursor is hidden after the end")
    else:
        check(BANNER not in t.capture(), "the banner was written")


def check_stopped(t, message):
    """A stop while the full screen was up: the modes as found, the normal screen, the user's
    screen and the banner above the last frame, which is kept with the report below it."""
    check_equal(t.stty_after, t.stty_before, "terminal modes after the end")
    check(not t.alternate_screen(), "the alternate screen is still on")
    history = [ln.rstrip() for ln in t.tmux("capture-pane", "-p", "-N", "-S", "-200", "-t", "main").split("\n")]
    check(PRELUDE in history, "the user's screen is gone")
    at = history.index(PRELUDE)
    check_equal(history[at + 1], BANNER, "the line below the user's screen")
    frame = history[at + 2:at + 27]
    check_equal(len(frame), 25, "rows of the kept frame")
    after = [ln for ln in history[at + 27:] if ln]
    check_equal(after[:1], [message] if message else [], "the report below the frame")
    check_equal(t.stdout, b"", "standard output")
    check_equal(t.stderr, b"", "standard error")
    return frame


def check_orderly_end(t, stdout=b""):
    check_equal(t.wait_exit(), 0, "exit code")
    check_equal(t.stdout, stdout, "standard output")
    check_equal(t.stderr, b"", "standard error")
    check_terminal_given_back(t)


def wait_gone(t, text):
    t.wait_until(lambda: text not in t.capture(), what=f"{text!r} to go")


def wait_main_screen(t):
    t.wait_for_text("Датиpован: ")
    t.wait_for_row(3, lambda r: r[39:69].strip() != "", what="the information pane")


def pane_name(t):
    return t.row_text(3, 40, 69).rstrip()


def wait_pane(t, name):
    t.wait_until(lambda: pane_name(t) == name, what=f"the pane to show {name!r}")


WIZARD_SCREENS = [
    "Пpиготовьтесь к небольшой сеpии вопpосов...",
    "Введите префикс набора номера:",
    "Введите суффикс набора номера:",
    "Введите имя отправителя для",
    "Введите сетевой адрес отправителя",
    "Введите имя получателя для",
    "Если BBS не pаботает в данный момент,",
    "Включить расширение буффера клавиатуры ?",
    'Клавиша "Hабpать номеp":',
    'Клавиша "Вся информация":',
    "Спасибо за теpпение!",
]


def walk_wizard_with_defaults(t):
    """Enter in every dialog, Esc for both hot keys, each key once its dialog shows."""
    keys = ["Enter"] * 8 + ["Escape", "Escape", "Enter"]
    for text, key in zip(WIZARD_SCREENS, keys):
        t.wait_for_text(text)
        t.send_keys(key)
        wait_gone(t, text)


# --- the tests ----------------------------------------------------------------------------

@suite.test
def first_start_runs_the_wizard_and_leaves_the_default_settings(build):
    with Folder() as f:
        check(not f.has_settings(), "settings before the first start")
        with f.run() as t:
            t.wait_for_text(WIZARD_SCREENS[0])
            # The wizard stands on the filled screen, before the key line is drawn.
            check("[F1]" not in t.capture(), "the key line is drawn before the wizard")
            check_equal(t.row_text(1, 1, 10), "▒" * 10, "background during the wizard")
            walk_wizard_with_defaults(t)
            wait_main_screen(t)
            check_equal(f.read_settings(), DEFAULTS, "settings after the first start")
            check_equal(t.attr_at(3, 3), 0xF0, "first entry current")
            t.send_keys("Escape")
            check_orderly_end(t)
        check_equal(f.read_settings(), DEFAULTS, "settings after Esc at the first entry")


@suite.test
def only_an_upper_case_config_runs_the_wizard_again(build):
    with Folder() as f:
        old = settings(prefix="ATZ", policy=1, current=3, top=2)
        for args, wizard in ((["config"], False), (["/CONFIG"], False), (["CONFIG"], True)):
            f.write_settings(old)
            with f.run(*args) as t:
                if wizard:
                    walk_wizard_with_defaults(t)
                wait_main_screen(t)
                check(WIZARD_SCREENS[0] not in t.capture(), "greeting on the main screen")
                want = DEFAULTS if wizard else old
                check_equal(f.read_settings(), want, f"settings with {args}")
                # The list starts where the settings say: entry 3 with entry 2 on top.
                check_equal(t.attr_at(3, 3 if wizard else 4), 0xF0, f"current row with {args}")
                t.send_keys("Escape")
                check_orderly_end(t)


@suite.test
def main_screen_shows_its_lines_at_their_columns(build):
    with Folder() as f:
        f.write_settings(DEFAULTS)
        with f.run() as t:
            wait_main_screen(t)
            age = (datetime.date.today() - LIST_DATE).days
            top = f"Датиpован: 01/03/1996, списку уже {age} дней"
            col = (80 - len(top)) // 2
            check_equal(t.row_text(1, col, col + len(top) - 1), top, "top line")
            check_equal(t.row_text(1, col - 1, col - 1), "▒", "left of the top line")
            check_equal(t.attr_at(col, 1), 0x70, "top line colour")
            check_equal(t.row_text(25, 4, 75), KEY_LINE, "key line")
            check_equal(t.row_text(25, 1, 3) + t.row_text(25, 76, 80), "▒" * 8, "beside the key line")
            check_equal(t.attr_at(4, 25), 0x70, "key line colour")
            check_equal(t.attr_at(80, 25), 0x1F, "background colour")
            check_equal(t.row_text(2, 6, 26), " Залворские BBS v.20 ", "list title")
            check_equal(t.row_text(2, 50, 61), " Информация ", "pane title")
            check_equal(t.row_text(3, 3, 30), "Alpha Station".ljust(28), "first row")
            check_equal(t.row_text(3, 35, 69), "BBS: Alpha Station".ljust(35), "pane first line")
            check_equal(t.row_text(24, 24, 30), "1/5────", "item counter")
            check_equal(t.attr_at(35, 3), 0x1A, "label colour")
            check_equal(t.attr_at(3, 4), 0x17, "ordinary row colour")
            t.send_keys("Escape")
            check_orderly_end(t)


@suite.test
def moving_and_searching_update_the_pane(build):
    with Folder() as f:
        f.write_settings(DEFAULTS)
        with f.run() as t:
            wait_main_screen(t)
            t.send_keys("Down")
            wait_pane(t, "Bravo Point")
            check_equal(t.row_text(4, 44, 63).rstrip(), "(095) 765-43-21", "phone of the second")
            t.send_keys("End")
            wait_pane(t, "Звезда")
            t.send_text("ch")
            wait_pane(t, "Charlie Node")
            check_equal(t.attr_at(30, 5), 0xF0, "found entry current")
            check_equal(t.attr_at(3, 5), 0xFF, "the matched start of the found entry")
            t.send_keys("DC")  # Del empties the search
            t.send_text("бо")
            wait_pane(t, "Борей")
            t.send_keys("Home")
            wait_pane(t, "Alpha Station")
            t.send_keys("DC")
            t.send_text("зв")
            wait_pane(t, "Звезда")
            t.send_keys("Escape")
            check_orderly_end(t)
        # Moved away from the first entry: the position is kept for the next start.
        check_equal(f.read_settings(), settings(current=5, top=1), "saved position")


@suite.test
def help_information_and_working_now_marks(build):
    with Folder() as f:
        f.write_settings(DEFAULTS)
        with f.run() as t:
            wait_main_screen(t)
            t.send_keys("F1")
            t.wait_for_text('Список "горячих" клавиш Zalvor BBS DataBase')
            t.wait_for_text("ESC выход из программы         [*] инверсия")
            t.send_keys("Escape")
            wait_gone(t, "горячих")
            t.send_keys("Down", "Down")
            wait_pane(t, "Charlie Node")
            t.send_keys("Enter")  # the information key
            t.wait_for_text(" Полная информация о BBS ")
            t.wait_for_text("Oleg Charlie")
            t.send_keys("F3")  # any key closes it, and is consumed
            wait_gone(t, "Полная информация")
            wait_pane(t, "Charlie Node")
            t.send_keys("Tab")
            # Working all day: Alpha, Charlie (current) and Звезда; never: Bravo and Борей.
            t.wait_until(lambda: t.attr_at(3, 3) == 0x4F, what="the working-now marks")
            marks = [t.attr_at(3, row) for row in range(3, 8)]
            check_equal(marks, [0x4F, 0x17, 0xF0, 0x17, 0x4F], "row colours after Tab")
            t.send_keys("Escape")
            check_orderly_end(t)


@suite.test
def esc_saves_the_position_only_when_it_changed(build):
    with Folder() as f:
        tail = bytes(range(200, 224))
        f.write_settings(settings(current=2, top=1) + tail)
        os.utime(f.settings, (1_000_000_000, 1_000_000_000))
        with f.run() as t:
            wait_main_screen(t)
            wait_pane(t, "Bravo Point")
            t.send_keys("Down", "Up")  # away and back
            t.wait_until(lambda: t.attr_at(3, 4) == 0xF0, what="the cursor back on entry 2")
            t.send_keys("Escape")
            check_orderly_end(t)
        check_equal(os.stat(f.settings).st_mtime, 1_000_000_000, "settings file touched")
        check_equal(f.read_settings(), settings(current=2, top=1) + tail, "settings unchanged")
        with f.run() as t:
            wait_main_screen(t)
            t.send_keys("Down")
            wait_pane(t, "Charlie Node")
            t.send_keys("Escape")
            check_orderly_end(t)
        check_equal(f.read_settings(), settings(current=3, top=1) + tail, "settings after a move")


@suite.test
def each_dial_policy_on_a_bbs_that_is_not_working(build):
    bravo = b"ATDP7654321\r"  # the second entry never works
    with Folder() as f:
        # Always: dialled at once, the program ends and leaves the command on standard output.
        f.write_settings(settings(policy=1, current=2))
        with f.run() as t:
            wait_main_screen(t)
            wait_pane(t, "Bravo Point")
            t.send_keys("C-j")  # Ctrl-Enter, the dial key
            check_orderly_end(t, stdout=bravo)
        # Only working BBSes: a warning that any key closes, nothing dialled.
        f.write_settings(settings(policy=2, current=2))
        with f.run() as t:
            wait_main_screen(t)
            t.send_keys("C-j")
            t.wait_for_text("Сейчас BBS не pаботает!")
            t.send_keys("Space")
            wait_gone(t, "Сейчас BBS")
            t.send_keys("Escape")
            check_orderly_end(t)
        # Ask: declined with the second button, then accepted with Enter.
        f.write_settings(settings(policy=3, current=2))
        with f.run() as t:
            wait_main_screen(t)
            t.send_keys("C-j")
            t.wait_for_text("игноpиpовать?")
            t.send_keys("Right", "Enter")
            wait_gone(t, "игноpиpовать?")
            check(not t.exited(), "the program ended after No")
            t.send_keys("C-j")
            t.wait_for_text("игноpиpовать?")
            t.send_keys("Enter")
            check_orderly_end(t, stdout=bravo)
        # A working BBS is dialled under every policy without a question.
        for policy in (1, 2, 3):
            f.write_settings(settings(policy=policy, current=3))
            with f.run() as t:
                wait_main_screen(t)
                wait_pane(t, "Charlie Node")
                t.send_keys("C-j")
                check_orderly_end(t, stdout=b"ATDP0962223344\r")
            check_equal(f.read_settings(), settings(policy=policy, current=3), "position after a dial")


@suite.test
def a_long_dial_command_reaches_standard_output_whole(build):
    with Folder() as f:
        prefix = "ATZ|ATDP" + "W" * 32  # 40 characters
        suffix = "|" + "S" * 39
        f.write_settings(settings(prefix=prefix, suffix=suffix, policy=1, extend=0))
        with f.run() as t:
            wait_main_screen(t)
            t.send_keys("C-j")
            want = (prefix + "1234567" + suffix).replace("|", "\r").encode()
            check_orderly_end(t, stdout=want)
            check_equal(len(t.stdout), 87, "command length")


@suite.test
def a_dial_command_that_cannot_be_handed_on_is_error_101(build):
    # Standard output on a full disk: the command is lost, and the end must say so.
    with Folder() as f:
        f.write_settings(settings(policy=1, current=3))
        argv = ["sh", "-c", 'exec "$0" >/dev/full', f.program]
        with Terminal(argv, cwd=f.path, prelude=PRELUDE) as t:
            wait_main_screen(t)
            t.send_keys("C-j")
            check_equal(t.wait_exit(), 101, "exit code")
            check(b"Runtime error 101" in t.stderr, f"the report on standard error: {t.stderr!r}")
            check_equal(t.stty_after, t.stty_before, "terminal modes after the end")


@suite.test
def a_damaged_record_stops_with_the_warning_box_and_code_1(build):
    with Folder() as f:
        f.write_settings(DEFAULTS)
        with open(f.list, "r+b") as db:
            db.seek(88 + 817 + 40)  # a byte inside the second record
            b = db.read(1)
            db.seek(88 + 817 + 40)
            db.write(bytes([b[0] ^ 0x01]))
        with f.run() as t:
            check_equal(t.wait_exit(), 1, "exit code")
            frame = check_stopped(t, None)
            # The screen cleared, the box left on it.
            check_equal(frame[11][34:45], " ОСТОРОЖHО ", "the warning box's title")
            check_equal(frame[13][16:64], " Невозможно проверить подлиность информации !!! ", "the warning text")
            check_equal(frame[0], "", "the cleared screen")


@suite.test
def a_short_settings_file_is_runtime_error_100(build):
    with Folder() as f:
        f.write_settings(b"\x01" * 100)
        with f.run() as t:
            check_equal(t.wait_exit(), 100, "exit code")
            frame = check_stopped(t, "Runtime error 100")
            # Stopped after the screen was filled and the key line drawn; the wizard did not run.
            check_equal(frame[0], "▒" * 80, "the filled screen")
            check_equal(frame[24][3:75], KEY_LINE, "the key line")
            check(WIZARD_SCREENS[0] not in t.capture(), "the wizard ran")
        check_equal(f.read_settings(), b"\x01" * 100, "the short file")


@suite.test
def a_list_shorter_than_its_count_is_runtime_error_100(build):
    with Folder() as f:
        f.write_settings(DEFAULTS)
        with open(f.list, "r+b") as db:
            db.truncate(88 + 817 * 3)
        with f.run() as t:
            check_equal(t.wait_exit(), 100, "exit code")
            check_stopped(t, "Runtime error 100")


@suite.test
def a_missing_list_gives_the_fatal_line_and_code_2(build):
    fatal_text = "  ─!─  Невозможно открыть файл базы данных!"
    with Folder(bbses=None) as f:
        with f.run() as t:
            check_equal(t.wait_exit(), 2, "exit code")
            lines = [ln.rstrip() for ln in t.lines()]
            rows = [i for i, ln in enumerate(lines) if ln.startswith(fatal_text)]
            check(rows, f"the fatal line: {lines[:5]}")
            # The line goes on to name the places looked in, the program's folder first.
            named = "".join(lines[rows[0]:rows[0] + 5]).replace(" ", "")
            check((f.path + "/RODO_ZEV.DAT").replace(" ", "") in named, f"the places looked in: {lines[:8]}")
            check_terminal_given_back(t, banner=False)
            fatal = t.cells()[rows[0]][8]
            check_equal(vga_attr(fatal) & 0x8F, 0x8C, "the fatal line's colour (light red, blinking)")
        check(not f.has_settings(), "a settings file was created")


@suite.test
def a_fifo_or_a_folder_as_the_list_is_refused_at_once(build):
    # A FIFO with no writer blocked the open for ever, on a blank screen, Esc ignored.
    import subprocess
    for kind in ("FIFO", "folder"):
        with Folder(bbses=None) as f:
            if kind == "FIFO":
                os.mkfifo(f.list)
            else:
                os.mkdir(f.list)
            with f.run() as t:
                check_equal(t.wait_exit(timeout=10), 2, f"exit code with a {kind} as the list")
                lines = [ln.rstrip() for ln in t.lines()]
                check(any(ln.startswith("  ─!─  Невозможно открыть файл базы данных!") for ln in lines),
                      f"the fatal line ({kind}): {lines[:5]}")
                check_terminal_given_back(t, banner=False)
            check(not f.has_settings(), f"a settings file was created ({kind})")
            for command in ("dump", "check"):
                r = subprocess.run([os.path.join(BUILD, "zalvor-db"), command, f.list], capture_output=True, timeout=10)
                check_equal(r.returncode, 1, f"zalvor-db {command} of a {kind}")
                check_equal(len(r.stderr.decode().splitlines()), 1, f"zalvor-db {command} of a {kind}: one line")
                check_equal(r.stdout, b"", f"zalvor-db {command} of a {kind}: standard output")


@suite.test
def ctrl_c_during_the_first_wizard_leaves_no_settings_file(build):
    with Folder() as f:
        for enters in (0, 4):
            with f.run() as t:
                for text in WIZARD_SCREENS[:enters]:
                    t.wait_for_text(text)
                    t.send_keys("Enter")
                t.wait_for_text(WIZARD_SCREENS[enters])
                # The settings file comes into being only whole, when the wizard saves.
                check(not f.has_settings(), "a settings file during the wizard")
                t.send_keys("C-c")
                check_equal(t.wait_exit(), 130, "exit code after Ctrl-C")
                check_terminal_given_back(t)
            check(not f.has_settings(), f"settings file left after Ctrl-C at dialog {enters + 1}")
            check_equal(sorted(os.listdir(f.path)), sorted(["zalvor", "RODO_ZEV.DAT", "list.txt"]),
                        "files beside the program after Ctrl-C")
        # The next start runs the wizard again.
        with f.run() as t:
            walk_wizard_with_defaults(t)
            wait_main_screen(t)
            t.send_keys("Escape")
            check_orderly_end(t)
        check_equal(f.read_settings(), DEFAULTS, "settings after the wizard")
        # Settings that were there before the start are never removed.
        old = settings(prefix="ATZ")
        f.write_settings(old)
        with f.run("CONFIG") as t:
            t.wait_for_text(WIZARD_SCREENS[0])
            t.send_keys("C-c")
            check_equal(t.wait_exit(), 130, "exit code after Ctrl-C")
        check_equal(f.read_settings(), old, "existing settings after Ctrl-C in the wizard")


@suite.test
def an_empty_list_and_a_long_list(build):
    with Folder(bbses=[]) as f:
        f.write_settings(DEFAULTS)
        with f.run() as t:
            t.wait_for_text("Датиpован: ")
            t.wait_for_text(" Информация ")
            t.send_keys("Enter", "C-j", "Tab")
            t.send_keys("Escape")
            check_orderly_end(t)
        check_equal(f.read_settings(), DEFAULTS, "settings after an empty list")
    with Folder(generate=1500) as f:
        f.write_settings(DEFAULTS)
        with f.run() as t:
            wait_main_screen(t)
            t.send_keys("End")
            t.wait_until(lambda: t.row_text(24, 24, 30) == "1500/15", what="the counter at the end")
            t.send_keys("Escape")
            check_orderly_end(t)
        check_equal(f.read_settings(), settings(current=1500, top=1480), "position at the end")


if __name__ == "__main__":
    for tool in ("zalvor", "zalvor-db"):
        if not os.path.exists(os.path.join(BUILD, tool)):
            print(f"{tool} is not built in {BUILD}")
            print("0 passed, 1 failed, 0 skipped")
            sys.exit(1)
    sys.exit(suite.run(BUILD))
