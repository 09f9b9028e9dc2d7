#!/usr/bin/env python3
"""The program under what a user's machine does to it, in a real terminal (tmux, 80x25):
SIGINT, SIGTERM, SIGHUP and SIGQUIT at random moments on the main screen, inside each kind of
window and during an export of a long list; Ctrl-Z and fg; resizes down to 20x5 and back; and a
terminal that is closed under it. Every end gives the terminal's modes back exactly, ends with
128 + the signal, leaves the settings file as it was (or, at the first start, none at all) and
leaves no export file that looks complete when it is not.

    python3 tests/e2e/signals_e2e.py BUILD_DIR

ZALVOR_E2E_SEED fixes the random moments (the seed in use is printed).
"""

import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Suite, Terminal, check, check_equal  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SEED = int(os.environ.get("ZALVOR_E2E_SEED", str(int(time.time()))))
rng = random.Random(SEED)
suite = Suite("signals")

PRELUDE = "user screen before the start"
MAIN = "Датиpован: "  # the Latin p, as the top line has it
END_SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT]
# The other signals whose default action ends a process (the faults of the program itself,
# SIGSEGV and the like, aside): each must end the program as SIGTERM does.
OTHER_END_SIGNALS = [signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF,
                     signal.SIGXCPU, signal.SIGXFSZ, signal.SIGPOLL, signal.SIGPWR, signal.SIGSTKFLT] + \
    list(range(signal.SIGRTMIN, signal.SIGRTMAX + 1))


def default_settings():
    image = bytearray(176)

    def text(offset, value):
        image[offset] = len(value)
        image[offset + 1:offset + 1 + len(value)] = value

    text(1, b"John Doe")
    text(32, b"SysOp")
    text(63, b"-1:-1/-1.-1")
    image[84:88] = b"\x01\x00\x01\x00"
    text(88, b"ATDP")
    text(129, b"|")
    image[170] = 3
    image[171:176] = b"\x0d\x1c\x0a\x1c\x01"
    return bytes(image)


SETTINGS = default_settings()


class Folder:
    """The program with its list and settings beside it, and an empty current folder for the
    exports."""

    def __init__(self, count=None, settings=True):
        self.path = tempfile.mkdtemp(prefix="zalvor-signals-e2e-")
        self.program = os.path.join(self.path, "zalvor")
        self.work = os.path.join(self.path, "work")
        os.makedirs(self.work)
        shutil.copy2(os.path.join(BUILD, "zalvor"), self.program)
        self.list = os.path.join(self.path, "RODO_ZEV.DAT")
        if count is None:
            shutil.copy2(os.path.join(BUILD, "RODO_ZEV.DAT"), self.list)
        else:
            r = subprocess.run([os.path.join(BUILD, "zalvor-db"), "generate", str(count), self.list],
                               capture_output=True)
            check(r.returncode == 0, f"zalvor-db generate: {r.stderr!r}")
        self.settings = os.path.join(self.path, "zalvor.CFG")
        if settings:
            with open(self.settings, "wb") as f:
                f.write(SETTINGS)

    def files(self):
        """Every file with its bytes (the program itself left out)."""
        out = {}
        for root, _, names in os.walk(self.path):
            for n in names:
                p = os.path.join(root, n)
                if p != self.program:
                    with open(p, "rb") as f:
                        out[os.path.relpath(p, self.path)] = f.read()
        return out

    def run(self, *args, **kw):
        return Terminal([self.program] + list(args), cwd=self.work, prelude=PRELUDE, **kw)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if not os.environ.get("ZALVOR_E2E_KEEP"):
            shutil.rmtree(self.path, ignore_errors=True)
        return False


def pane_stty(t):
    """The pane's terminal modes at this moment, as `stty -g` gives them."""
    tty = t.tmux("display-message", "-p", "-t", "main", "#{pane_tty}").strip()
    with open(tty, "rb") as f:
        r = subprocess.run(["stty", "-g"], stdin=f, capture_output=True)
    return r.stdout.decode().strip()


def wait_main(t):
    t.wait_for_text(MAIN)
    t.wait_for_row(3, lambda r: r[39:69].strip() != "", what="the information pane")


def wait_current(t, n):
    """Waits until the n-th BBS (the list scrolled to its top) is current and the screen drawn
    whole: the counter at n, the pane naming the BBS on the bar's row; returns the screen."""
    def current(screen):
        lines = screen.split("\n")
        return (len(lines) >= 24 and f"─{n}/" in lines[23] and
                lines[2][39:69].rstrip() == lines[1 + n][2:29].rstrip() != "")
    t.wait_until(lambda: current(t.capture()), what=f"BBS {n} current with its pane")
    screen = t.wait_still()
    check(current(screen), f"BBS {n} is no longer current:\n{screen}")
    return screen


def check_given_back(t):
    check_equal(t.stty_after, t.stty_before, "terminal modes after the end")
    check(not t.alternate_screen(), "the alternate screen is still on")
    check(t.cursor()[2], "the cursor is hidden after the end")
    check(PRELUDE in t.capture(history=True), "the user's screen is gone")
    check_equal(t.stdout, b"", "standard output")


def send_end_signal(t, sig):
    """The signal, from the keyboard where the terminal has a key for it (Ctrl-C, Ctrl-\\),
    half the time, else from outside."""
    keys = {signal.SIGINT: "C-c", signal.SIGQUIT: "C-\\"}
    if sig in keys and rng.random() < 0.5:
        t.send_keys(keys[sig])
        return "key"
    t.kill(sig)
    return "kill"


# The windows of the program: the keys that open each from the main screen and a text it shows.
WINDOWS = [
    ("main screen", [], MAIN),
    ("help", ["F1"], "Список \"горячих\" клавиш"),
    ("full information", ["Enter"], "Полная информация о BBS"),
    ("conversion menu", ["F2"], "Terminate 3.0"),
    ("file-name prompt", ["F2", "Enter"], "Введите имя выходного файла:"),
    ("wizard", None, "к небольшой се"),
]


def signal_name(sig):
    try:
        return signal.Signals(sig).name
    except ValueError:
        return f"SIGRTMIN+{sig - signal.SIGRTMIN}"


def end_in_window(window, sig, send):
    """Runs the program to the window, ends it there with send(t) and checks the end as
    SIGTERM's: 128 + the signal, the terminal given back, and nothing saved (the settings
    as they were; at a first start, no file at all). Returns what was tried."""
    name, keys, shows = window
    with Folder(settings=keys is not None) as folder:
        before = folder.files()
        with folder.run() as t:
            if keys is not None:
                wait_main(t)
                t.send_keys(*keys)
            t.wait_for_text(shows)
            how = send(t)
            what = f"{signal_name(sig)} ({how}) in the {name}"
            check_equal(t.wait_exit(), 128 + sig, f"exit code after {what}")
            check_given_back(t)
        check_equal(folder.files(), before, f"the files after {what}")
    return what


@suite.test
def end_signals_in_every_window(build):
    tried = 0
    for window in WINDOWS:
        for sig in END_SIGNALS:
            def send(t, sig=sig):
                time.sleep(rng.uniform(0, 0.3))
                return send_end_signal(t, sig)
            end_in_window(window, sig, send)
            tried += 1
    print(f"  {tried} end signals, seed {SEED}")


@suite.test
def every_other_signal_that_ends_a_process_ends_it_in_order(build):
    # One program per signal, eight at a time, each in one of the windows in turn.
    def one(index, sig):
        def send(t):
            t.kill(sig)
            return f"{int(sig)}, kill"
        return end_in_window(WINDOWS[index % len(WINDOWS)], sig, send)

    with ThreadPoolExecutor(max_workers=8) as pool:
        done = list(pool.map(one, range(len(OTHER_END_SIGNALS)), OTHER_END_SIGNALS))
    print(f"  {len(done)} other end signals ({signal_name(OTHER_END_SIGNALS[0])} to {signal_name(OTHER_END_SIGNALS[-1])})")


def reference_export(keys, name):
    """The whole file that an export of the long list writes, run to its end."""
    with Folder(count=32767) as folder:
        with folder.run() as t:
            wait_main(t)
            t.send_keys(*keys)
            t.wait_until(lambda: os.path.exists(os.path.join(folder.work, name)), what="the export file")
            t.wait_for_gone("Terminate 3.0", timeout=120)
            t.send_keys("Escape")
            check_equal(t.wait_exit(), 0, "exit code of the whole export")
        with open(os.path.join(folder.work, name), "rb") as f:
            return f.read()


EXPORTS = [
    ("Terminate 3.0", ["F2", "Enter", "Escape"], "TERM30.FON"),
    ("plain-text table", ["F2", "End", "Enter", "Escape"], "ZAL_BBS.TXT"),
]


@suite.test
def end_signals_during_an_export_of_a_long_list(build):
    # An old file of the same name is there before each export: a signal at any moment leaves
    # either it, as it was, or the whole new file, and no temporary file beside it.
    old = b"the old file\r\n"
    outcomes = {"old file kept": 0, "whole": 0}
    for label, keys, name in EXPORTS:
        whole = reference_export(keys, name)
        for delay in [0.0, 0.005, 0.01, 0.02, 0.04, 0.07, 0.1, 0.15, 0.25, rng.uniform(0, 0.3), rng.uniform(0, 1.0)]:
            sig = rng.choice(END_SIGNALS)
            with Folder(count=32767) as folder:
                path = os.path.join(folder.work, name)
                with open(path, "wb") as f:
                    f.write(old)
                with folder.run() as t:
                    wait_main(t)
                    t.send_keys(*keys)
                    time.sleep(delay)
                    t.kill(sig)
                    code = t.wait_exit(timeout=120)
                    what = f"{signal.Signals(sig).name} {delay:.2f} s into the {label} export"
                    check_equal(code, 128 + sig, f"exit code after {what}")
                    check_given_back(t)
                with open(folder.settings, "rb") as f:
                    check_equal(f.read(), SETTINGS, f"the settings after {what}")
                check_equal(sorted(os.listdir(folder.work)), [name], f"the files of the current folder after {what}")
                with open(path, "rb") as f:
                    got = f.read()
                if got == whole:
                    outcomes["whole"] += 1
                else:
                    check_equal(got, old, f"the old file after {what}")
                    outcomes["old file kept"] += 1
    print("  exports under a signal: " + ", ".join(f"{n} {k}" for k, n in outcomes.items()))


@suite.test
def ctrl_z_and_fg_give_the_terminal_back_and_redraw(build):
    with Folder() as folder:
        with folder.run() as t:
            wait_main(t)
            for keys, shows in [([], MAIN), (["F1"], "Список \"горячих\" клавиш"), (["Escape", "F2"], "Terminate 3.0")]:
                if keys:
                    t.send_keys(*keys)
                t.wait_for_text(shows)
                screen = t.wait_still()
                t.send_keys("C-z")
                t.wait_until(t.stopped, what="the program to stop")
                t.wait_until(lambda: not t.alternate_screen(), what="the normal screen while stopped")
                check_equal(pane_stty(t), t.stty_before, "terminal modes while stopped")
                check(t.cursor()[2], "the cursor is visible while stopped")
                t.resume()
                t.wait_until(lambda: t.alternate_screen() and t.capture() == screen,
                             what="the same screen after fg")
            t.send_keys("Escape")
            t.wait_for_text(MAIN)
            t.send_keys("Down", "Escape")
            check_equal(t.wait_exit(), 0, "exit code")
            check_given_back(t)
        check(folder.files()["zalvor.CFG"] != SETTINGS, "the moved position is saved after the stops")


@suite.test
def resizes_down_to_20x5_and_back(build):
    with Folder() as folder:
        with folder.run() as t:
            wait_main(t)
            t.send_keys("Down", "Down")
            full = wait_current(t, 3)
            sizes = [(20, 5), (40, 12), (20, 5)] + [(rng.randint(20, 120), rng.randint(5, 40)) for _ in range(20)]
            for cols, rows in sizes:
                t.tmux("resize-window", "-t", "main", "-x", str(cols), "-y", str(rows))
            t.tmux("resize-window", "-t", "main", "-x", "20", "-y", "5")
            t.send_keys("Up", "Down")  # keys at the smallest size
            t.tmux("resize-window", "-t", "main", "-x", "80", "-y", "25")
            t.wait_until(lambda: t.capture() == full, what="the whole screen drawn again at 80x25")
            t.send_keys("Escape")
            check_equal(t.wait_exit(), 0, "exit code after the resizes")
            check_given_back(t)
    print(f"  {len(sizes) + 2} resizes")


@suite.test
def a_start_in_a_20x5_terminal_draws_the_whole_screen_once_it_grows(build):
    with Folder() as folder:
        with folder.run() as t:
            full = wait_current(t, 1)
            t.send_keys("Escape")
            check_equal(t.wait_exit(), 0, "exit code at 80x25")
        with folder.run(cols=20, rows=5) as t:
            t.wait_until(t.alternate_screen, what="the full screen at 20x5")
            t.tmux("resize-window", "-t", "main", "-x", "80", "-y", "25")
            t.wait_until(lambda: t.capture() == full, what="the whole screen after growing to 80x25")
            t.send_keys("Escape")
            check_equal(t.wait_exit(), 0, "exit code after growing")
            check_given_back(t)


@suite.test
def a_closed_terminal_ends_the_program(build):
    # Under a shell with job control the program is the terminal's foreground group; without
    # it (as under "xterm -e") it shares the group of its parent, which then reports its code.
    for job_control in (True, False):
        for keys, shows in [([], MAIN), (["F2", "Enter"], "Введите имя выходного файла:")]:
            with Folder() as folder:
                before = folder.files()
                t = folder.run(job_control=job_control)
                t.start()
                try:
                    wait_main(t)
                    if keys:
                        t.send_keys(*keys)
                    t.wait_for_text(shows)
                    pid = t.pid
                    t.tmux("kill-server", check=False)
                    t.wait_until(lambda: not os.path.exists(f"/proc/{pid}") or t.process_state() == "Z",
                                 what="the program to end with its terminal")
                    if not job_control:
                        t.wait_until(t.exited, what="the exit code")
                        check_equal(t.exit_code, 128 + signal.SIGHUP, "exit code of a closed terminal")
                finally:
                    t.close()
                check_equal(folder.files(), before, "the files after the terminal was closed")


@suite.test
def a_finished_terminal_leaves_no_process_behind(build):
    # The program's parent in the pane waits there after the end, for a look at the screen;
    # closing the terminal must end it too, or every run leaves a process behind.
    with Folder() as folder:
        t = folder.run()
        t.start()
        wait_main(t)
        t.send_keys("Escape")
        check_equal(t.wait_exit(), 0, "exit code")
        with open(os.path.join(t.results, "wrapper_pid")) as f:
            wrapper = int(f.read().strip())
        t.close()
        deadline = time.monotonic() + 10
        while os.path.exists(f"/proc/{wrapper}") and time.monotonic() < deadline:
            time.sleep(0.05)
        check(not os.path.exists(f"/proc/{wrapper}"), "the pane's wrapper is still running")


if __name__ == "__main__":
    print(f"signals: seed {SEED}")
    sys.exit(suite.run(BUILD))
