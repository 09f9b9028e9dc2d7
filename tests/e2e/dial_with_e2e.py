#!/usr/bin/env python3
"""End-to-end tests of --dial-with: who dials the BBS once the viewer has ended.

    python3 tests/e2e/dial_with_e2e.py BUILD_DIR

The viewer runs in tmux at 80x25 as in viewer_e2e.py, with a modem of the tests' own on a
pseudo-terminal (modem_emulator.py) and the real minicom (Debian's) dialling it: minicom's
screen must show the board's greeting, and the modem must have received exactly the dial
command (prefix, digits, suffix, each "|" a carriage return). `tty` is read back by the shell
that started the viewer. Each run has a scratch HOME and XDG_RUNTIME_DIR, which must hold no
file of the viewer's after it.
"""

import os
import shutil
import signal
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from modem_emulator import Modem  # noqa: E402
from tmux_harness import TIME_SCALE, Suite, Terminal, check, check_equal, needs  # noqa: E402
from viewer_e2e import (ALL_DAY, BUILD, NEVER, PRELUDE, Folder, check_terminal_given_back,  # noqa: E402
                        settings, wait_main_screen, wait_pane)

suite = Suite("dial_with")

BBSES = [
    dict(Name="Alpha Station", Phone="(095) 123-45-67", **ALL_DAY),
    dict(Name="Bravo Point", Phone="(095) 765-43-21", **NEVER),
    dict(Name='"Ключ" [ANSI] Звезда', Phone="(0962) 31-77-05", **ALL_DAY),
    dict(Name="Без номера", Phone="нет", **ALL_DAY),
]
GREETING = ["Добро пожаловать на BBS!", "Zalvor test board, node 1"]


class Scratch:
    """HOME and XDG_RUNTIME_DIR of one run."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="zalvor-dial-e2e-")
        self.home = os.path.join(self.path, "home")
        self.runtime = os.path.join(self.path, "run")
        os.makedirs(self.home)
        os.makedirs(self.runtime, mode=0o700)

    def env(self, **more):
        env = {"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
               "TERM": "xterm"}
        env.update(more)
        return env

    def left(self):
        return sorted(os.listdir(self.runtime))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if not os.environ.get("ZALVOR_E2E_KEEP"):
            shutil.rmtree(self.path, ignore_errors=True)


def run(folder, scratch, *args, **env):
    return Terminal([folder.program] + list(args), cwd=folder.path, prelude=PRELUDE, env=scratch.env(**env))


def dial(t, current_name):
    wait_main_screen(t)
    wait_pane(t, current_name)
    t.send_keys("C-j")  # Ctrl-Enter, the dial key


def leave_minicom(t):
    t.send_keys("C-a", "x")
    t.wait_for_text("Leave Minicom?")
    t.send_keys("Enter")


@suite.test
def minicom_dials_the_bbs_and_stays_connected_under_each_policy(build):
    needs("minicom")
    # (entry, policy, what the question gets (None: no question), what the modem receives)
    cases = [
        (1, 3, None, b"ATZ\rATDP1234567\r"),   # working: dialled at once
        (2, 1, None, b"ATZ\rATDP7654321\r"),   # not working, always dialled
        (2, 3, "Enter", b"ATZ\rATDP7654321\r"),  # not working, asked, yes
        (2, 2, None, None),                     # not working, only working ones: the warning
        (3, 3, None, b"ATZ\rATDP0962317705\r"),  # quotes and Cyrillic in the name
        (4, 3, None, b"ATZ\rATDP\r"),            # no number: prefix and suffix alone
    ]
    names = [b["Name"] for b in BBSES]
    with Folder(BBSES) as f, Scratch() as scratch:
        for current, policy, answer, expected in cases:
            what = f"entry {current}, policy {policy}"
            f.write_settings(settings(prefix="ATZ|ATDP", suffix="|", policy=policy, current=current))
            with Modem(GREETING) as modem, \
                    run(f, scratch, "--dial-with", f"minicom -o -R CP866 -D {modem.device}") as t:
                dial(t, names[current - 1])
                if answer:
                    t.wait_for_text("игноpиpовать?")
                    t.send_keys(answer)
                if expected is None:
                    t.wait_for_text("Сейчас BBS не pаботает!")
                    t.send_keys("Space", "Escape")
                    check_equal(t.wait_exit(), 0, f"{what}: exit code")
                    check_equal(bytes(modem.received), b"", f"{what}: what the modem received")
                    check_terminal_given_back(t)
                    continue
                modem.wait_connected(30 * TIME_SCALE)
                for line in GREETING:
                    t.wait_for_text(line)
                t.wait_for_text("CONNECT 33600")
                check_equal(bytes(modem.received), expected, f"{what}: what the modem received")
                check_equal(len(scratch.left()), 1, f"{what}: the private folder while minicom runs")
                folder = os.path.join(scratch.runtime, scratch.left()[0])
                check_equal(os.stat(folder).st_mode & 0o777, 0o700, f"{what}: the private folder's mode")
                leave_minicom(t)
                check_equal(t.wait_exit(), 0, f"{what}: exit code (minicom's)")
                check_equal(t.stdout, b"", f"{what}: standard output")
                check_equal(t.stderr, b"", f"{what}: standard error")
                check_equal(t.stty_after, t.stty_before, f"{what}: terminal modes after the end")
            check_equal(scratch.left(), [], f"{what}: files left behind")


# A stand-in for minicom that says how it was started, then ends with 3.
REPORTER = r"""#!/bin/sh
# Read first, by the shell itself: it blocks signals of its own while it runs commands.
while read -r key value; do
  case $key in SigIgn:|SigBlk:) signals="$signals$key $value
";; esac
done < /proc/$$/status
fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)
{ echo "$fds"
  printf '%s' "$signals"
  cut -d' ' -f5,8 /proc/$$/stat
  echo "mark=$ZALVOR_E2E_MARK"
  for word in "$@"; do echo "word=$word"; done
  script=$(for w in "$@"; do :; done; echo "$w")
  stat -c 'mode=%a' "$script" "$(dirname "$script")"
  cat "$script"
} > "$ZALVOR_E2E_REPORT"
exit 3
"""


@suite.test
def the_program_gets_the_terminal_as_a_shell_gives_it(build):
    with Folder(BBSES) as f, Scratch() as scratch:
        program = os.path.join(scratch.path, "bin", "minicom")
        os.makedirs(os.path.dirname(program))
        with open(program, "w") as out:
            out.write(REPORTER)
        os.chmod(program, 0o755)
        report = os.path.join(scratch.path, "report")
        f.write_settings(settings(prefix='AT"$(HOME)^M|ATDP', policy=3, current=1))
        # Its words as a shell splits them, but no shell: the $ and ; stay as they are.
        words = f"{program} -D '/dev/tty S0' \"$HOME;x\""
        with run(f, scratch, "--dial-with", words, ZALVOR_E2E_REPORT=report, ZALVOR_E2E_MARK="as set") as t:
            dial(t, "Alpha Station")
            check_equal(t.wait_exit(), 3, "exit code (the program's)")
            check_equal(t.stdout, b"", "standard output")
            check_terminal_given_back(t)
        lines = open(report, encoding="utf-8").read().split("\n")
        check(lines[0].startswith("/dev/pts/") and lines[0] == lines[1] == lines[2],
              f"the terminal as standard input, output and error (the viewer's output is a file): {lines[:3]}")
        check_equal(sorted(lines[3:5]), ["SigBlk: 0000000000000000", "SigIgn: 0000000000000000"],
                    "no signal ignored or blocked")
        group, foreground = lines[5].split()
        check_equal(group, foreground, "its process group is the terminal's foreground")
        check_equal(lines[6], "mark=as set", "the environment")
        script = [w[5:] for w in lines if w.startswith("word=")][-1]  # the runscript's path
        check_equal([w for w in lines if w.startswith("word=")],
                    ["word=-D", "word=/dev/tty S0", "word=$HOME;x", "word=-S", "word=" + script],
                    "its words")
        check_equal(lines[lines.index("mode=600"):lines.index("mode=600") + 2], ["mode=600", "mode=700"],
                    "the runscript's mode and its folder's")
        check(script.startswith(scratch.runtime + "/zalvor-dial-"), f"the runscript's folder: {script}")
        check_equal(lines[-2], 'send "AT\\"\\$(HOME)\\^M^MATDP1234567^M\\c"', "the runscript")
        check_equal(scratch.left(), [], "files left behind")


@suite.test
def an_end_signal_for_the_viewer_goes_on_to_the_program(build):
    needs("minicom")
    with Folder(BBSES) as f, Scratch() as scratch, Modem(GREETING) as modem:
        f.write_settings(settings(policy=3, current=1))
        with run(f, scratch, "--dial-with", f"minicom -o -D {modem.device}") as t:
            dial(t, "Alpha Station")
            t.wait_for_text(GREETING[1])
            t.send_keys("C-c")  # minicom's, not the viewer's: both go on
            t.kill(signal.SIGTERM)
            check_equal(t.wait_exit(), 128 + signal.SIGTERM, "exit code")
            check(not os.path.exists(f"/proc/{t.pid}"), "the viewer is gone")
            check_equal(t.stty_after, t.stty_before, "terminal modes after the end")
        check_equal(scratch.left(), [], "files left behind")


@suite.test
def tty_types_the_command_for_the_shell_that_started_the_viewer(build):
    with Folder(BBSES) as f, Scratch() as scratch:
        f.write_settings(settings(policy=3, current=1))
        # The shell reads the next line typed on the terminal: the dial command, as typed.
        script = (f'"{f.program}"; rc=$?; IFS= read -r line; '
                  'printf "rc=%s line=[%s]\\n" "$rc" "$line"')
        with Terminal(["/bin/sh", "-c", script], cwd=f.path, env=scratch.env(ZALVOR_DIAL_WITH="tty")) as t:
            dial(t, "Alpha Station")
            check_equal(t.wait_exit(), 0, "the shell's exit code")
            check_equal(t.stdout, b"rc=0 line=[ATDP1234567]\n", "what the shell read")
            check_equal(t.stderr, b"", "standard error")


@suite.test
def what_cannot_dial_leaves_the_command_on_standard_output(build):
    needs("minicom")
    cases = [
        # (words, entry, exit code, standard error, standard output)
        ("/nonexistent/minicom -o", 1, 127, b"zalvor: /nonexistent/minicom: not found\n", b"ATDP1234567\r"),
        ("qodem", 4, 1, b"zalvor: qodem cannot dial a BBS without a number; the dial command is on standard output\n",
         b"ATDP\r"),
        ("syncterm -iC", 4, 1,
         b"zalvor: syncterm cannot dial a BBS without a number; the dial command is on standard output\n", b"ATDP\r"),
    ]
    names = [b["Name"] for b in BBSES]
    with Folder(BBSES) as f, Scratch() as scratch:
        for words, current, code, stderr, stdout in cases:
            f.write_settings(settings(policy=3, current=1))
            with run(f, scratch, "--dial-with", words) as t:
                wait_main_screen(t)
                for _ in range(current - 1):
                    t.send_keys("Down")
                dial(t, names[current - 1])
                check_equal(t.wait_exit(), code, f"{words}: exit code")
                check_equal(t.stderr, stderr, f"{words}: standard error")
                check_equal(t.stdout, stdout, f"{words}: standard output")
                check_terminal_given_back(t)
            # The position is saved whatever became of the dial.
            check_equal(f.read_settings(), settings(policy=3, current=current), f"{words}: the settings")
            check_equal(scratch.left(), [], f"{words}: files left behind")
        # A program that ends at once with an error (minicom says nothing of a missing line):
        # its exit code.
        f.write_settings(settings(policy=3, current=1))
        with run(f, scratch, "--dial-with", "minicom -o -D /nonexistent/line") as t:
            dial(t, "Alpha Station")
            check_equal(t.wait_exit(), 1, "exit code (minicom's)")
            check_equal(t.stdout, b"", "standard output")
            check_equal(t.stty_after, t.stty_before, "terminal modes after the end")
        check_equal(scratch.left(), [], "files left behind")


@suite.test
def a_wrong_dial_with_ends_before_the_screen_is_touched(build):
    with Folder(BBSES) as f, Scratch() as scratch:
        f.write_settings(settings())
        cases = [
            (["--dial-with", "telix -D /dev/ttyS0"], {}, "--dial-with"),
            (["--dial-with", "minicom '-D"], {}, "--dial-with"),
            ([], {"ZALVOR_DIAL_WITH": "stdout please"}, "ZALVOR_DIAL_WITH"),
        ]
        for args, env, source in cases:
            with run(f, scratch, *args, **env) as t:
                check_equal(t.wait_exit(), 2, f"{args} {env}: exit code")
                err = t.stderr.decode()
                check(err.startswith(f"zalvor: {source}: ") and err.count("\n") == 1, f"one line: {err!r}")
                if "telix" in err or "please" in err:
                    check(all(p in err for p in ("minicom", "qodem", "syncterm")), f"the three named: {err!r}")
                check_terminal_given_back(t, banner=False)
        # The option wins over the environment's setting.
        with run(f, scratch, "--dial-with", "stdout", ZALVOR_DIAL_WITH="telix") as t:
            dial(t, "Alpha Station")
            check_equal(t.wait_exit(), 0, "exit code")
            check_equal(t.stdout, b"ATDP1234567\r", "standard output")


@suite.test
def the_serial_lines_library_gives_a_pseudo_terminal_modem_lines(build):
    # What qodem and SyncTERM are tried with by hand: the four calls answered, others passed on.
    probe = """if True:
        import fcntl, os, struct, termios
        def call(fd, request, value=0):
            return struct.unpack("i", fcntl.ioctl(fd, request, struct.pack("i", value)))[0]
        master, slave = os.openpty()
        try:
            before = call(slave, termios.TIOCMGET)
        except OSError as e:
            print("refused", e.errno); raise SystemExit
        call(slave, termios.TIOCMBIC, termios.TIOCM_DTR)
        after = call(slave, termios.TIOCMGET)
        call(slave, termios.TIOCMSET, termios.TIOCM_DTR)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        print(hex(before), hex(after), hex(call(slave, termios.TIOCMGET)),
              struct.unpack("HHHH", fcntl.ioctl(slave, termios.TIOCGWINSZ, bytes(8)))[:2])
    """
    import subprocess
    plain = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True)
    check_equal(plain.stdout.strip(), "refused 25", "a pseudo-terminal alone")
    library = os.path.join(build, "serial_lines.so")
    loaded = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True,
                            env=dict(os.environ, LD_PRELOAD=library))
    check_equal(loaded.stdout.strip(), "0x166 0x164 0x162 (25, 80)", f"with the library ({loaded.stderr})")


if __name__ == "__main__":
    sys.exit(suite.run(BUILD))
