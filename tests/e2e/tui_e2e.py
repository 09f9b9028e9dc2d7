"""End-to-end tests of the toolkit on the terminal back end: tui_demo in tmux (80x25).

    python3 tests/e2e/tui_e2e.py <build dir>

Keys typed with send-keys arrive as their PC key codes; the screen shows the glyphs and
colours of the design; the user's screen and the terminal's modes come back after every end
(orderly, by signal, by a run-time error with the last frame kept); a Down key in the list
sends only the rows that changed.
"""

import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Terminal, Suite, check, check_equal, vga_attr  # noqa: E402

suite = Suite("tui")
BUILD = None


def demo(*args, **kw):
    return Terminal([os.path.join(BUILD, "tui_demo")] + list(args), prelude="USER SCREEN", **kw)


def wait_list(t):
    t.wait_for_text("Станции")
    t.wait_for_text("1/40")


def check_given_back(t, code):
    check_equal(t.wait_exit(), code, "exit code")
    check_equal(t.stty_after, t.stty_before, "terminal modes after the end")
    t.wait_until(lambda: not t.alternate_screen(), what="the normal screen")
    lines = t.lines()
    check_equal(lines[0].rstrip(), "USER SCREEN", "the user's screen, row 1")
    check_equal(lines[1].rstrip(), "tui_demo: toolkit demonstration", "the banner, row 2")
    check(t.cursor()[2], "the cursor is visible after the end")


# Every key and the code it must read as (tmux key name, or ("text", ...) for literal text).
KEYS = [
    ("F1", "3B00"), ("F2", "3C00"), ("F5", "3F00"), ("F12", "8600"), ("Tab", "0F09"),
    ("IC", "5200"), ("DC", "5300"), ("Home", "4700"), ("End", "4F00"), ("PPage", "4900"),
    ("NPage", "5100"), ("Up", "4800"), ("Down", "5000"), ("Left", "4B00"), ("Right", "4D00"),
    ("KP+", "4E2B"), ("KP-", "4A2D"), ("KP*", "372A"), ("KP/", "352F"), ("KPEnter", "1C0D"),
    ("Enter", "1C0D"), ("C-j", "1C0A"), ("Escape", "011B"), ("BSpace", "0E08"),
    ("C-a", "1E01"), ("M-a", "1E00"), ("S-F1", "5400"), ("C-Up", "8D00"), ("BTab", "0F00"),
    (("text", "+"), "0D2B"), (("text", "a"), "1E61"), (("text", "Z"), "2C5A"),
    (("text", "й"), "10A9"), (("text", "Ф"), "1E94"), (("text", "ё"), "29F1"),
    (("text", "№"), "04FC"), ("M-й", "1000"),
]


def type_key(t, key):
    if isinstance(key, tuple):
        t.send_text(key[1])
    elif key == "M-й":
        t.send_bytes(b"\x1b" + "й".encode())
    else:
        t.send_keys(key)


@suite.test
def keys_arrive_as_their_pc_codes():
    with demo("keys") as t:
        t.wait_for_text("F10")
        for n, (key, code) in enumerate(KEYS, start=1):
            type_key(t, key)
            t.wait_for_row(3, lambda row, want=f"#{n} {code}": want in row, what=f"{key} as {code}")
        t.send_keys("F10")
        check_given_back(t, 0)


@suite.test
def ctrl_enter_is_told_from_enter_where_the_terminal_reports_it():
    # tmux passes modified keys once the program asks for them (modifyOtherKeys).
    with demo("keys", extended_keys="on") as t:
        t.wait_for_text("F10")
        for n, (key, code) in enumerate([("C-Enter", "1C0A"), ("Enter", "1C0D"), ("C-j", "1C0A")], 1):
            t.send_keys(key)
            t.wait_for_row(3, lambda row, want=f"#{n} {code}": want in row, what=f"{key} as {code}")
        t.send_keys("F10")
        check_given_back(t, 0)


@suite.test
def glyphs_and_colours_on_screen_as_designed():
    with demo() as t:
        wait_list(t)
        rows = t.lines()
        check_equal(rows[1][1:31], "┌───────── Станции ──────────┐", "list frame and title")
        check_equal(rows[2][1:31], "│Станция 01                  █", "current row and scroll thumb")
        check_equal(rows[3][30], "░", "scroll bar")
        check_equal(rows[0][:13], " Демонстрация", "top line")
        cells = t.cells()
        checks = [
            ((40, 10), 0x1F, "background ▒"), ((2, 2), 0x1B, "frame"), ((12, 2), 0x3F, "title"),
            ((3, 3), 0xF0, "current row"), ((3, 4), 0x17, "ordinary row"), ((31, 3), 0x1B, "thumb"), ((31, 4), 0x1B, "scroll bar"),
            ((1, 25), 0x70, "key line"),
        ]
        for (col, row), attr, what in checks:
            check_equal(hex(vga_attr(cells[row - 1][col - 1])), hex(attr), what)
        check_equal(cells[9][39].ch, "▒", "background glyph")
        check(not t.cursor()[2], "the cursor is hidden in the list")

        t.send_keys("F2")
        t.wait_for_text("Вопрос")
        row = next(r for r, line in enumerate(t.lines(), 1) if "ДА" in line)
        line = t.row_text(row)
        yes, no = line.index("► ДА ◄") + 1, line.index("► HЕТ ◄") + 1
        check_equal(hex(t.attr_at(yes, row)), "0x2f", "selected button")
        check_equal(hex(t.attr_at(no, row)), "0x1a", "other button")
        t.send_keys("Left")
        t.wait_until(lambda: t.attr_at(no, row) == 0x2F, what="the selection to wrap to the last button")
        t.send_keys("Enter")
        t.wait_for_text(" Кнопка 2")

        t.send_keys("F1")
        t.wait_for_text("Проверка окна сообщения")
        row = next(r for r, line in enumerate(t.lines(), 1) if "► OK ◄" in line)
        check_equal(hex(t.attr_at(t.row_text(row).index("►") + 1, row)), "0x2f", "OK line")
        t.send_keys("Escape")
        t.wait_for_text("Сообщение закрыто")

        t.send_keys("F3")
        t.wait_for_text("Имя файла:")
        col, row, visible = t.cursor()
        check(visible, "the cursor shows in the input field")
        check_equal(t.row_text(row, col, col + 10), "ZAL_BBS.TXT", "the field under the cursor")
        check_equal(hex(t.attr_at(col, row)), "0x5b", "edit field")
        t.send_text("жЖ")
        t.send_keys("Enter")
        t.wait_for_text(" Ввод [жЖZAL_BBS.TXT]")
        t.wait_until(lambda: not t.cursor()[2], what="the cursor to hide again")

        t.send_keys("Escape")
        check_given_back(t, 0)
        check_equal(t.stdout, b"", "standard output after Esc")


@suite.test
def enter_ends_with_the_choice_on_standard_output():
    with demo() as t:
        wait_list(t)
        t.send_keys("Down", "Down")
        t.wait_for_text("3/40")
        t.send_keys("Enter")
        check_given_back(t, 0)
        check_equal(t.stdout, b"chosen 3\n", "standard output")


@suite.test
def a_down_key_sends_only_the_rows_that_changed():
    with demo() as t:
        wait_list(t)
        t.start_output_log()
        t.send_keys("Down")
        t.wait_for_text("2/40")
        down = t.wait_output_settled()
        check(t.cells()[3][2].bg == 7, "the bar on row 4")
        # A full repaint for comparison: a change of size draws everything again.
        before = t.output_size()
        os.kill(t.pid, signal.SIGWINCH)
        t.wait_until(lambda: t.output_size() > before, what="the repaint to begin")
        full = t.wait_output_settled() - before
        print(f"     a Down key in the list: {down} bytes; a full repaint: {full} bytes")
        check(full > 3000, f"a full repaint is the whole screen ({full} bytes)")
        check(down < 200, f"a Down key sends only the changed rows ({down} bytes)")
        t.send_keys("Escape")
        check_given_back(t, 0)


@suite.test
def sigterm_gives_the_terminal_back_with_143():
    with demo() as t:
        wait_list(t)
        t.kill(signal.SIGTERM)
        check_given_back(t, 143)
        check_equal(t.stdout, b"", "nothing written on a signal")


@suite.test
def ctrl_c_and_sighup_end_with_128_plus_the_signal():
    with demo() as t:
        wait_list(t)
        t.send_keys("C-c")
        check_given_back(t, 130)
    with demo() as t:
        wait_list(t)
        t.kill(signal.SIGHUP)
        check_given_back(t, 129)


@suite.test
def ctrl_z_gives_the_terminal_back_and_the_screen_returns_on_resume():
    with demo() as t:
        wait_list(t)
        t.send_keys("Down")
        t.wait_for_text("2/40")
        t.send_keys("C-z")
        t.wait_until(t.stopped, what="the program to stop")
        check_equal(t.process_state(), "T", "the program's state")
        t.wait_until(lambda: not t.alternate_screen(), what="the normal screen while stopped")
        check_equal(t.row_text(1).rstrip(), "USER SCREEN", "the user's screen while stopped")
        check(t.cursor()[2], "the cursor is visible while stopped")
        check_equal(t.tmux("display-message", "-p", "-t", "main", "#{keypad_flag}").strip(), "0",
                    "the keypad in numeric mode while stopped")
        t.resume()
        t.wait_until(lambda: t.alternate_screen(), what="the full screen again")
        t.wait_for_text("2/40")
        t.wait_until(lambda: t.attr_at(3, 4) == 0xF0, what="the bar where it was")
        t.send_keys("Down")
        t.wait_for_text("3/40")
        t.send_keys("Escape")
        check_given_back(t, 0)


@suite.test
def ctrl_z_where_nothing_can_stop_the_program_keeps_it_running():
    # Started as the terminal's own command (no shell with job control): the stop is
    # discarded by the system, and the program must not leave the terminal given back.
    with demo(job_control=False) as t:
        wait_list(t)
        t.send_keys("C-z")
        t.send_keys("Down")
        t.wait_for_text("2/40")
        t.wait_until(lambda: t.alternate_screen(), what="the full screen")
        t.send_keys("Down")
        t.wait_for_text("3/40")
        check_equal(t.attr_at(3, 5), 0xF0, "the bar after the keys")
        t.send_keys("Escape")
        check_given_back(t, 0)


@suite.test
def a_smaller_terminal_shows_what_fits_and_a_new_size_redraws():
    with demo() as t:
        wait_list(t)
        full = t.lines()
        t.tmux("resize-window", "-t", "main", "-x", "50", "-y", "20")
        t.wait_until(lambda: t.tmux("display-message", "-p", "-t", "main", "#{pane_width}").strip() == "50",
                     what="the pane to shrink")
        t.wait_until(lambda: t.capture().split("\n")[:20] == [ln[:50] for ln in full[:20]],
                     what="the top-left 50x20 of the screen")
        t.tmux("resize-window", "-t", "main", "-x", "80", "-y", "25")
        t.wait_until(lambda: t.lines() == full, what="the whole screen drawn again")
        t.send_keys("Escape")
        check_given_back(t, 0)


@suite.test
def a_runtime_error_keeps_the_last_frame_above_its_report():
    with demo() as t:
        wait_list(t)
        t.send_keys("Down")
        t.wait_for_text("2/40")
        t.send_keys("F4")
        check_equal(t.wait_exit(), 101, "exit code")
        check_equal(t.stty_after, t.stty_before, "terminal modes")
        check(not t.alternate_screen(), "the normal screen")
        lines = t.capture(history=True).split("\n")
        at = next(i for i, ln in enumerate(lines) if ln.startswith("Runtime error 101"))
        frame = lines[at - 25:at]
        check_equal(lines[at - 27].rstrip(), "USER SCREEN", "the user's screen above the frame")
        check_equal(frame[0][:13], " Демонстрация", "the kept frame's top line")
        check_equal(frame[1][1:31], "┌───────── Станции ──────────┐", "the kept frame's list")
        check_equal(frame[3][2:12], "Station 02", "the kept frame's current row")
        cells = t.cells(history=True)
        check_equal(hex(vga_attr(cells[at - 25 + 3][2])), "0xf0", "the kept frame's colours")
        check_equal(hex(vga_attr(cells[at - 25][40])), "0x70", "the kept frame's top line colours")
        check_equal(hex(vga_attr(cells[at][0])), "0x7", "the report in the terminal's colours")


@suite.test
def no_controlling_terminal_is_one_line_and_exit_code_2():
    r = subprocess.run(["setsid", "-w", os.path.join(BUILD, "tui_demo")], stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    check_equal(r.returncode, 2, "exit code")
    check_equal(r.stderr.decode().count("\n"), 1, "one line on standard error")
    check_equal(r.stdout, b"", "standard output")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: tui_e2e.py <build dir>")
    BUILD = os.path.abspath(sys.argv[1])
    if not os.path.exists(os.path.join(BUILD, "tui_demo")):
        sys.exit(f"no tui_demo in {BUILD}: build it first")
    sys.exit(suite.run())
