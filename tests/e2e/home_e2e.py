#!/usr/bin/env python3
"""End-to-end tests of the program as a Linux user meets it: its options, the places it finds
its list and settings in, a read-only settings file, a first start killed in the wizard.

    python3 tests/e2e/home_e2e.py BUILD_DIR
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Skipped, Suite, Terminal, check, check_equal  # noqa: E402
from viewer_e2e import (BUILD, DEFAULTS, PRELUDE, WIZARD_SCREENS, Folder,  # noqa: E402
                        check_orderly_end, check_terminal_given_back, settings, wait_main_screen,
                        walk_wizard_with_defaults)

suite = Suite("home")
ZALVOR = os.path.join(BUILD, "zalvor")
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def run_plain(*args):
    """The program with no terminal at all: what a script or a pipe sees."""
    return subprocess.run([ZALVOR] + list(args), capture_output=True, stdin=subprocess.DEVNULL,
                          timeout=30, start_new_session=True)


@suite.test
def help_and_version_need_no_terminal_and_touch_no_screen(build):
    for args in (["--help"], ["CONFIG", "--help"]):
        r = run_plain(*args)
        check_equal(r.returncode, 0, f"{args} exit code")
        out = r.stdout.decode()
        check(out.startswith("Usage: zalvor [OPTION]..."), f"usage: {out[:80]!r}")
        for option in ("--list FILE", "--config-file FILE", "--help", "--version"):
            check(option in out, f"{option} in the usage")
        check_equal(r.stderr, b"", "standard error")
    r = run_plain("--version")
    check_equal((r.returncode, r.stdout.decode().split()[0]), (0, "zalvor"), "--version")
    r = subprocess.run([os.path.join(BUILD, "zalvor-db"), "--version"], capture_output=True, timeout=30)
    check_equal((r.returncode, r.stdout.decode().split()[0]), (0, "zalvor-db"), "zalvor-db --version")
    # In a terminal: the text on the normal screen, nothing drawn, the modes as found.
    with Terminal([ZALVOR, "--help"], prelude=PRELUDE) as t:
        check_equal(t.wait_exit(), 0, "exit code in a terminal")
        check(t.stdout.startswith(b"Usage: zalvor"), "the usage on standard output")
        check_equal(t.stty_after, t.stty_before, "terminal modes")
        check(not any("Zalvor BBS Viewer" in ln for ln in t.lines()), "the banner was written")


@suite.test
def an_unknown_option_is_an_error_with_code_2(build):
    for args, said in ((["--bogus"], "unknown option '--bogus'"),
                       (["--list"], "option '--list' needs a value")):
        r = run_plain(*args)
        check_equal(r.returncode, 2, f"{args} exit code")
        check_equal(r.stdout, b"", f"{args} standard output")
        check(said in r.stderr.decode() and "--help" in r.stderr.decode(), f"{args}: {r.stderr!r}")


@suite.test
def a_missing_list_named_with_list_is_refused_naming_it(build):
    with Folder() as f:
        missing = os.path.join(f.path, "no-such.dat")
        with Terminal([f.program, "--list", missing], cwd=f.path, prelude=PRELUDE) as t:
            check_equal(t.wait_exit(), 2, "exit code")
            text = "".join(ln.rstrip() for ln in t.lines())
            check("Невозможно открыть файл базы данных!" in text and missing in text, f"refusal: {text!r}")
            check(os.path.join(f.path, "RODO_ZEV.DAT") not in text, "the list beside was looked at")
            check_terminal_given_back(t, banner=False)
        check(not f.has_settings(), "a settings file was made")


@suite.test
def a_read_only_settings_file_runs_and_says_what_was_not_saved(build):
    # As a user who cannot write the file or its folder (root could write both).
    if os.geteuid() != 0:
        raise Skipped("running the program as another user (nobody) needs root, as CI has")
    with Folder() as f:
        f.write_settings(settings(current=2, top=1))
        os.chmod(f.settings, 0o444)
        os.chmod(f.path, 0o555)
        try:
            env = {"HOME": f.path}
            with Terminal(NOBODY + [f.program], cwd=f.path, prelude=PRELUDE, env=env) as t:
                wait_main_screen(t)
                check_equal(t.attr_at(3, 4) & 0xFF, 0xF0, "the stored position, entry 2")
                t.send_keys("Down")
                t.wait_for_row(5, lambda r: True)
                t.send_keys("Escape")
                check_equal(t.wait_exit(), 0, "exit code")
                check_equal(t.stty_after, t.stty_before, "terminal modes after the end")
                check(not t.alternate_screen(), "the alternate screen is still on")
                lines = t.lines()
                check_equal(lines[0].rstrip(), PRELUDE, "the user's screen")
                # The line after the banner, as the 80 columns wrap it.
                line = f"zalvor: settings not saved: {f.settings}: Permission denied"
                check_equal("".join(lines[2:4]).rstrip(), line, "the line after the banner")
                check_equal(t.stdout, b"", "standard output")
            # CONFIG on it: the wizard's answers hold for the run (the list at its first
            # entry) and the same line tells they were not kept.
            with Terminal(NOBODY + [f.program, "CONFIG"], cwd=f.path, prelude=PRELUDE, env=env) as t:
                walk_wizard_with_defaults(t)
                wait_main_screen(t)
                check_equal(t.attr_at(3, 3) & 0xFF, 0xF0, "the wizard's position, entry 1")
                t.send_keys("Escape")
                check_equal(t.wait_exit(), 0, "exit code after CONFIG")
                check("".join(t.lines()[2:4]).startswith("zalvor: settings not saved: "), "the line after CONFIG")
        finally:
            os.chmod(f.path, 0o755)
        check_equal(f.read_settings(), settings(current=2, top=1), "the settings file")


@suite.test
def a_first_start_killed_in_the_wizard_leaves_no_settings_file(build):
    with Folder() as f:
        before = sorted(os.listdir(f.path))
        with f.run() as t:
            for text in WIZARD_SCREENS[:3]:
                t.wait_for_text(text)
                t.send_keys("Enter")
            t.wait_for_text(WIZARD_SCREENS[3])
            t.kill(signal.SIGKILL)
            check_equal(t.wait_exit(), 128 + signal.SIGKILL, "exit code")
        check_equal(sorted(os.listdir(f.path)), before, "files beside the program")
        # The next start runs the wizard again and leaves the whole file.
        with f.run() as t:
            walk_wizard_with_defaults(t)
            wait_main_screen(t)
            t.send_keys("Escape")
            check_orderly_end(t)
        check_equal(f.read_settings(), DEFAULTS, "settings after the second start")
        # A short file that was there before the start keeps its Runtime error 100, untouched.
        f.write_settings(b"")
        with f.run() as t:
            check_equal(t.wait_exit(), 100, "exit code on an empty settings file")
        check_equal(f.read_settings(), b"", "the empty file")


def koi8_locale():
    """A folder holding the locale ru_RU.KOI8-R made for the test (no root needed), or None."""
    if not shutil.which("localedef"):
        return None
    folder = tempfile.mkdtemp(prefix="zalvor-locale-")
    r = subprocess.run(["localedef", "-i", "ru_RU", "-f", "KOI8-R", os.path.join(folder, "ru_RU.KOI8-R")],
                       capture_output=True, timeout=120)
    check(os.path.isdir(os.path.join(folder, "ru_RU.KOI8-R")),
          f"localedef made no locale: {r.stderr.decode(errors='replace')}")
    return folder


def koi8(text):
    return text.encode("koi8_r")


@suite.test
def a_koi8_r_terminal_is_drawn_in_koi8_r_and_its_letters_search(build):
    locales = koi8_locale()
    if locales is None:
        raise Skipped("localedef is missing, so no KOI8-R locale can be made")
    try:
        env = {"LOCPATH": locales, "LANG": "ru_RU.KOI8-R", "LC_ALL": "ru_RU.KOI8-R"}
        with Folder() as f:
            f.write_settings(settings(policy=1))
            with Terminal([f.program], cwd=f.path, prelude=PRELUDE, env=env) as t:
                t.wait_until(lambda: t.alternate_screen(), what="the full screen")
                t.start_output_log()
                t.send_keys("F1")
                t.wait_until(lambda: koi8(" Информация ") in t.output_bytes() and
                             koi8("Список") in t.output_bytes(), what="the help window in KOI8-R")
                t.wait_output_settled()
                sent = t.output_bytes()
                # Letters and box lines in KOI8-R, a glyph it lacks (the OK line's arrows) in
                # ASCII, and nothing in UTF-8.
                check(koi8("Список \"горячих\" клавиш") in sent, "the help text in KOI8-R")
                check(koi8("─") * 3 in sent or koi8("═") * 3 in sent, "a frame line in KOI8-R")
                check(b"> OK <" in sent, f"the OK line with ASCII arrows: {sent[-400:]!r}")
                check("Информация".encode() not in sent and "─".encode() not in sent, "UTF-8 was sent")
                t.send_keys("Escape")  # read as Esc once the decoder's wait for more is over
                t.wait_for_gone("> OK <")
                t.wait_output_settled()
                sent = t.output_bytes()
                # З typed as a KOI8-R terminal sends it: the search finds Звезда, and the dial key
                # hands on its number.
                t.send_bytes(koi8("З"))
                t.wait_until(lambda: koi8("везда") in t.output_bytes()[len(sent):], what="the list on Звезда")
                t.send_keys("C-j")
                check_equal(t.wait_exit(), 0, "exit code")
                check_equal(t.stdout, b"ATDP9998877\r", "the dial command")
                check_equal(t.stty_after, t.stty_before, "terminal modes")
            # --charset overrides the locale: UTF-8 again on the same terminal.
            with Terminal([f.program, "--charset", "UTF-8"], cwd=f.path, prelude=PRELUDE, env=env) as t:
                wait_main_screen(t)
                t.send_keys("Escape")
                check_equal(t.wait_exit(), 0, "exit code with --charset UTF-8")
        r = run_plain("--charset", "NO-SUCH-SET")
        check_equal(r.returncode, 2, "an unknown character set")
        check("unknown character set 'NO-SUCH-SET'" in r.stderr.decode(), f"{r.stderr!r}")
    finally:
        shutil.rmtree(locales, ignore_errors=True)


@suite.test
def the_screenshot_script_draws_the_main_screen_cell_by_cell(build):
    import xml.etree.ElementTree as ET
    folder = tempfile.mkdtemp(prefix="zalvor-shot-")
    try:
        out = os.path.join(folder, "shot.svg")
        script = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                              "scripts", "screenshot.py")
        r = subprocess.run([sys.executable, script, BUILD, out], capture_output=True, timeout=120)
        check_equal(r.returncode, 0, f"screenshot.py: {r.stderr.decode(errors='replace')}")
        root = ET.parse(out).getroot()
        ns = "{http://www.w3.org/2000/svg}"
        check_equal((root.get("width"), root.get("height")), ("720", "400"), "80x25 cells of 9x16")
        texts = [(int(t.get("y")), int(t.get("x")), t.text, t.get("fill")) for t in root.iter(ns + "text")]
        key_line = [t for t in texts if t[0] == 24 * 16 + 12 and "[F1] Информация" in t[2]]
        check(key_line and key_line[0][3] == "#000000", f"the key line, black on grey: {key_line}")
        greys = [rc for rc in root.iter(ns + "rect") if rc.get("y") == str(24 * 16) and rc.get("fill") == "#AAAAAA"]
        check_equal([int(g.get("width")) for g in greys], [72 * 9], "the key line's grey, 72 cells")
        check(any("▒" in t[2] and t[3] == "#FFFFFF" for t in texts), "the background pattern")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(suite.run(BUILD))
