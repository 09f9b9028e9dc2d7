"""Runs a program in a real terminal for the end-to-end tests: its own tmux server, an 80x25
pane, keys typed with send-keys, the screen read with capture-pane.

    from tmux_harness import Terminal, Suite

    with Terminal([build + "/zalvor"], cwd=build) as t:
        t.wait_for_text("Esc")
        t.send_keys("Down", "Enter")
        t.send_text("йцук")
        cells = t.cells()                 # cells[row][col].ch / .fg / .bg / .blink (0-based)
        code = t.wait_exit()
        t.stdout, t.stderr, t.stty_before, t.stty_after

The program runs under a small wrapper that records `stty -g` before and after it, its exit
code, its standard output and standard error into files of the terminal's own temporary
folder, and that acts as a shell with job control: the program is the terminal's foreground
process group, Ctrl-Z stops it (stopped()), and resume() brings it back as "fg" does. With
job_control=False it runs as under "xterm -e program" instead, where nothing can stop it.
After the program has ended the pane stays open (the wrapper waits), so the screen that the
program left behind can still be read.

Every Terminal has its own tmux server (`tmux -L <unique name>`) with a configuration of its
own (no status line, so the pane is the whole 80x25 window), and clean-up always kills that
server and removes the folder. Every wait polls for a condition on the screen or on the program,
never for a pause, bounded by a generous time-out that ZALVOR_E2E_TIME_SCALE multiplies (the
sanitizer build sets it), so the tests hold on a busy machine. Set ZALVOR_E2E_KEEP=1 to keep the
folders for a look after a failure.
"""

import os
import re
import shlex
import shutil
import signal as _signal
import subprocess
import sys
import tempfile
import time
import traceback
import uuid

# Every wait is bounded by its time-out times this factor: the sanitizer build runs the
# programs several times slower, and CTest gives its end-to-end tests a larger one.
TIME_SCALE = float(os.environ.get("ZALVOR_E2E_TIME_SCALE") or 1)
DEFAULT_TIMEOUT = 30.0
_POLL = 0.05

# Where the kernel shows a process that sleeps in poll() or select(): the program waiting for
# its next key.
_INPUT_WAITS = {"do_sys_poll", "do_select", "core_sys_select", "poll_schedule_timeout", "ep_poll",
                "do_epoll_wait"}

# The key names that tmux's send-keys knows (tmux types an unknown name as text, which would
# make a test silently send the wrong thing).
_KEY_NAME = re.compile(
    r"^(?:[CMS]-)*(?:F(?:[1-9]|1[0-2])|Up|Down|Left|Right|Home|End|IC|DC|Insert|Delete|PPage|"
    r"NPage|PageUp|PageDown|PgUp|PgDn|Tab|BTab|BSpace|Enter|Escape|Space|KP[0-9/*+.-]|KPEnter|.)$")

_WRAPPER = r'''
# The program's parent in the pane: records the terminal modes around the program, its exit
# code and its output streams, and acts as a shell with job control: the program runs as the
# terminal's foreground process group; when it stops (Ctrl-Z) the wrapper takes the terminal,
# notes "stopped" and waits for SIGUSR1 ("fg") to hand it back and continue the program.
# Without job control (ZH_JOB_CONTROL=0) the program runs in the wrapper's own group, as under
# "xterm -e program", where a stop cannot happen.
import os, signal, subprocess, sys, time

d, argv = sys.argv[1], sys.argv[2:]
job_control = os.environ.pop("ZH_JOB_CONTROL", "1") == "1"
prelude = os.environ.pop("ZH_PRELUDE", "")


def put(name, text):
    with open(os.path.join(d, name + ".tmp"), "w") as f:
        f.write(text)
    os.replace(os.path.join(d, name + ".tmp"), os.path.join(d, name))


def stty():
    r = subprocess.run(["stty", "-g"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return r.stdout.decode()


if prelude:
    os.write(1, (prelude + "\r\n").encode())
put("stty_before", stty())
put("wrapper_pid", str(os.getpid()))
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1})
for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP, signal.SIGTERM, signal.SIGHUP):
    signal.signal(sig, lambda *a: None)  # caught here, default again in the program
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    if job_control:
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    # Python ignores these two from its start; a shell hands its programs the defaults.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_SETMASK, set())
    out = os.open(os.path.join(d, "stdout"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    err = os.open(os.path.join(d, "stderr"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    os.dup2(out, 1)
    os.dup2(err, 2)
    try:
        os.execvp(argv[0], argv)
    finally:
        os._exit(127)
if job_control:
    try:
        os.setpgid(pid, pid)
    except OSError:
        pass
    try:
        os.tcsetpgrp(0, pid)
    except OSError:
        pass
put("pid", str(pid))
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        os.tcsetpgrp(0, os.getpgrp())
        put("stopped", "1")
        signal.sigwait({signal.SIGUSR1})
        os.unlink(os.path.join(d, "stopped"))
        os.tcsetpgrp(0, pid)
        os.killpg(pid, signal.SIGCONT)
        continue
    rc = os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)
    break
if job_control:
    os.tcsetpgrp(0, os.getpgrp())
put("stty_after", stty())
put("exit_code", str(rc))
# The pane stays open for a look at the screen; closing the terminal (kill-server) ends us.
signal.signal(signal.SIGHUP, signal.SIG_DFL)
while True:
    time.sleep(3600)
'''


class HarnessError(AssertionError):
    pass


class Skipped(Exception):
    """Raised by a test that cannot run here (a tool missing, no root): the suite reports it
    skipped, and the script exits 77, which ctest reports as skipped."""


SKIP_EXIT = 77
_DEPS_LIST = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                          "scripts", "deps.list")
_stood_aside = []  # the parts of tests left out for a missing tool, for the suite's report


def tool_package(name):
    """The Debian package of scripts/deps.list that gives the tool NAME (command:NAME or
    file:NAME); every tool a test uses is listed there, so a missing one can be named."""
    with open(_DEPS_LIST) as f:
        for line in f:
            words = line.split()
            if len(words) >= 3 and not words[0].startswith("#") and words[2].split(":", 1)[-1] == name:
                return words[0]
    raise HarnessError(f"the tool {name} is not in scripts/deps.list")


def _missing(names):
    return [f"{n} (Debian package {tool_package(n)})" for n in names
            if not (os.path.exists(n) if os.path.isabs(n) else shutil.which(n))]


def needs(*names):
    """Skips the calling test unless every tool named (a command on PATH, or an absolute
    path) is there."""
    missing = _missing(names)
    if missing:
        raise Skipped("missing " + ", ".join(missing))


def have(*names, part):
    """Whether the tools named are there, for a part of a test that can stand aside: when
    they are not, the part is noted and the suite ends as skipped (even if all else passed)."""
    missing = _missing(names)
    note = f"{part}: missing {', '.join(missing)}"
    if missing and note not in _stood_aside:
        _stood_aside.append(note)
    return not missing


class Cell:
    """One screen cell as tmux shows it: the character and its SGR state (colours are ANSI
    numbers 0-15, or None for the terminal's default)."""

    __slots__ = ("ch", "fg", "bg", "blink", "bold", "reverse")

    def __init__(self, ch=" ", fg=None, bg=None, blink=False, bold=False, reverse=False):
        self.ch, self.fg, self.bg = ch, fg, bg
        self.blink, self.bold, self.reverse = blink, bold, reverse

    def __repr__(self):
        flags = ("B" if self.blink else "") + ("b" if self.bold else "") + ("r" if self.reverse else "")
        return f"Cell({self.ch!r},fg={self.fg},bg={self.bg}{',' + flags if flags else ''})"


# The VGA colour order of the PC against the ANSI order of the terminal.
_VGA_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
_ANSI_TO_VGA = [_VGA_TO_ANSI.index(i) for i in range(8)]


def vga_attr(cell):
    """The PC attribute byte that a cell's colours stand for (default colours as 0x07), so a
    test can compare with the design's attributes: 0x1F, 0xF0 ..."""
    fg = 7 if cell.fg is None else cell.fg
    bg = 0 if cell.bg is None else cell.bg
    fg_vga = _ANSI_TO_VGA[fg & 7] | (8 if fg >= 8 else 0)
    bg_vga = _ANSI_TO_VGA[bg & 7]
    return (0x80 if cell.blink else 0) | (bg_vga << 4) | fg_vga


def parse_capture(text, cols, rows):
    """Parses `capture-pane -p -e` output into rows of Cells (padded to cols x rows)."""
    state = Cell()
    grid = []
    for line in text.split("\n")[:rows]:
        row = []
        i = 0
        while i < len(line):
            c = line[i]
            if c == "\x1b" and i + 1 < len(line) and line[i + 1] == "[":
                j = i + 2
                while j < len(line) and not ("\x40" <= line[j] <= "\x7e"):
                    j += 1
                if j < len(line) and line[j] == "m":
                    _apply_sgr(state, line[i + 2:j])
                i = j + 1
                continue
            if c == "\x1b":
                i += 1
                continue
            row.append(Cell(c, state.fg, state.bg, state.blink, state.bold, state.reverse))
            i += 1
        while len(row) < cols:
            row.append(Cell())
        grid.append(row[:cols])
    while len(grid) < rows:
        grid.append([Cell() for _ in range(cols)])
    return grid


def _apply_sgr(state, params):
    parts = [p for p in re.split("[;:]", params)] if params else ["0"]
    nums = [int(p) if p.isdigit() else 0 for p in parts]
    k = 0
    while k < len(nums):
        n = nums[k]
        if n == 0:
            state.fg = state.bg = None
            state.blink = state.bold = state.reverse = False
        elif n == 1:
            state.bold = True
        elif n == 22:
            state.bold = False
        elif n in (5, 6):
            state.blink = True
        elif n == 25:
            state.blink = False
        elif n == 7:
            state.reverse = True
        elif n == 27:
            state.reverse = False
        elif 30 <= n <= 37:
            state.fg = n - 30
        elif n == 39:
            state.fg = None
        elif 40 <= n <= 47:
            state.bg = n - 40
        elif n == 49:
            state.bg = None
        elif 90 <= n <= 97:
            state.fg = n - 90 + 8
        elif 100 <= n <= 107:
            state.bg = n - 100 + 8
        elif n in (38, 48) and k + 1 < len(nums):
            if nums[k + 1] == 5 and k + 2 < len(nums):
                value = nums[k + 2]
                if n == 38:
                    state.fg = value
                else:
                    state.bg = value
                k += 2
            elif nums[k + 1] == 2:
                k += 4
        k += 1


def _tmux_env():
    env = dict(os.environ)
    env.pop("TMUX", None)
    env.pop("TMUX_PANE", None)
    env["LC_ALL"] = "C.UTF-8"
    return env


class Terminal:
    """A program in its own tmux server, in a pane of cols x rows."""

    _counter = 0

    def __init__(self, argv, cwd=None, env=None, cols=80, rows=25, term="tmux-256color",
                 escape_time=10, prelude=None, extended_keys=None, job_control=True, tmp=None):
        needs("tmux")
        Terminal._counter += 1
        self.argv = list(argv)
        self.cwd = cwd
        self.env = dict(env or {})
        self.cols, self.rows = cols, rows
        self.term = term
        self.escape_time = escape_time
        self.prelude = prelude
        self.extended_keys = extended_keys
        self.job_control = job_control
        self.server = f"zh{os.getpid()}x{Terminal._counter}x{uuid.uuid4().hex[:8]}"
        self._own_tmp = tmp is None
        self.tmp = tmp or tempfile.mkdtemp(prefix="zalvor-e2e-")
        self.results = os.path.join(self.tmp, "term")
        os.makedirs(self.results, exist_ok=True)
        self._started = False
        self._log = None
        self._log_start = 0
        self._marks = 0
        self._mark_id = uuid.uuid4().hex[:8].encode() + b"-"

    # --- life cycle -------------------------------------------------------------------------

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def tmux(self, *args, check=True, capture=True):
        """Runs one tmux command against this terminal's own server; returns its stdout."""
        cmd = ["tmux", "-u", "-L", self.server] + list(args)
        r = subprocess.run(cmd, env=_tmux_env(), stdout=subprocess.PIPE if capture else None,
                           stderr=subprocess.PIPE, timeout=60)
        if check and r.returncode != 0:
            raise HarnessError(f"tmux {' '.join(args)}: {r.stderr.decode(errors='replace').strip()}")
        return r.stdout.decode("utf-8", errors="replace") if capture else ""

    def start(self):
        wrapper = os.path.join(self.results, "wrapper.py")
        with open(wrapper, "w") as f:
            f.write(_WRAPPER)
        conf = os.path.join(self.results, "tmux.conf")
        with open(conf, "w") as f:
            f.write(f'set -g default-terminal "{self.term}"\n')
            f.write(f"set -s escape-time {int(self.escape_time)}\n")
            f.write("set -g status off\n")
            f.write("set -g remain-on-exit off\n")
            f.write("set -g history-limit 5000\n")
            # The pane's command runs in sh, whatever the login shell (nologin for nobody).
            f.write("set -g default-shell /bin/sh\n")
            if self.extended_keys:
                f.write(f"set -s extended-keys {self.extended_keys}\n")
        env_args = [f"{k}={v}" for k, v in self.env.items()]
        program = (["/usr/bin/env"] + env_args if env_args else []) + self.argv
        shell = ["/usr/bin/env", f"ZH_JOB_CONTROL={1 if self.job_control else 0}"]
        if self.prelude:
            shell.append(f"ZH_PRELUDE={self.prelude}")
        command = " ".join(shlex.quote(a) for a in shell + [sys.executable, wrapper, self.results] + program)
        if self.cwd:
            command = f"cd {shlex.quote(self.cwd)} && exec {command}"
        else:
            command = f"exec {command}"
        self.tmux("-f", conf, "new-session", "-d", "-s", "main", "-x", str(self.cols), "-y",
                  str(self.rows), command)
        self._started = True
        self.wait_until(lambda: os.path.exists(self._path("pid")), what="the program to start")
        return self

    def close(self):
        if self._started:
            self.tmux("kill-server", check=False)
            self._started = False
            # The wrapper outlives a program that is still running when the server goes.
            try:
                wrapper = int(self._read("wrapper_pid").strip())
                with open(f"/proc/{wrapper}/cmdline", "rb") as f:
                    ours = self.results.encode() in f.read()
                if ours:
                    os.kill(wrapper, _signal.SIGKILL)
            except (OSError, ValueError):
                pass
        if self._own_tmp and not os.environ.get("ZALVOR_E2E_KEEP"):
            shutil.rmtree(self.tmp, ignore_errors=True)

    # --- keys -------------------------------------------------------------------------------

    def send_keys(self, *names):
        """tmux key names: "Down", "F1", "C-j", "Escape", "KP+", "KPEnter", "BSpace", "IC",
        "DC", "Home", "End", "PPage", "NPage", "Tab", "Enter" ... (a name that tmux does not
        know is typed as text, so the names are checked here)."""
        for name in names:
            if not _KEY_NAME.match(name):
                raise HarnessError(f"not a tmux key name: {name!r} (use send_text for text)")
            self.tmux("send-keys", "-t", "main", name)

    def send_text(self, text):
        """Types the text literally (UTF-8, Cyrillic included)."""
        self.tmux("send-keys", "-t", "main", "-l", text)

    def send_bytes(self, data):
        """Sends raw bytes to the program, as a terminal would (escape sequences included)."""
        if data:
            self.tmux("send-keys", "-t", "main", "-H", *[f"{b:02x}" for b in data])

    # --- screen -----------------------------------------------------------------------------

    def capture(self, escapes=False, history=False):
        """The visible screen as text lines joined with newlines (trailing spaces kept); with
        history, the lines scrolled off the top come first."""
        args = ["capture-pane", "-p", "-N", "-t", "main"]
        if escapes:
            args.insert(2, "-e")
        if history:
            args += ["-S", "-"]
        return self.tmux(*args)

    def lines(self):
        lines = self.capture().split("\n")[: self.rows]
        lines += [""] * (self.rows - len(lines))
        return [ln.ljust(self.cols) for ln in lines]

    def row_text(self, row, col_from=1, col_to=None):
        """Text of a row, counted from 1 as on the PC screen, columns from..to inclusive."""
        col_to = col_to or self.cols
        return self.lines()[row - 1][col_from - 1:col_to]

    def cells(self, history=False):
        """The screen as rows of Cells (0-based); with history, the scrolled-off lines first."""
        text = self.capture(escapes=True, history=history)
        rows = text.count("\n") + 1 if history else self.rows
        return parse_capture(text, self.cols, rows)

    def attr_at(self, col, row):
        """The PC attribute byte shown at (col, row), counted from 1."""
        return vga_attr(self.cells()[row - 1][col - 1])

    def cursor(self):
        """(col, row, visible), counted from 1."""
        out = self.tmux("display-message", "-p", "-t", "main",
                        "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(out[0]) + 1, int(out[1]) + 1, out[2] == "1"

    def alternate_screen(self):
        return self.tmux("display-message", "-p", "-t", "main", "#{alternate_on}").strip() == "1"

    # --- waiting ----------------------------------------------------------------------------

    def wait_until(self, predicate, timeout=DEFAULT_TIMEOUT, what="a condition"):
        timeout *= TIME_SCALE
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise HarnessError(f"timed out after {timeout:.0f} s waiting for {what}\n"
                                   f"screen:\n{self._screen_for_error()}")
            time.sleep(_POLL)

    def wait_for_text(self, text, timeout=DEFAULT_TIMEOUT):
        """Waits until the text (a str, or a compiled regular expression) is on the screen;
        returns the screen."""
        def seen():
            screen = self.capture()
            if hasattr(text, "search"):
                return screen if text.search(screen) else None
            return screen if text in screen else None
        return self.wait_until(seen, timeout, what=repr(getattr(text, "pattern", text)))

    def wait_for_gone(self, text, timeout=DEFAULT_TIMEOUT):
        def gone():
            screen = self.capture()
            return screen if text not in screen else None
        return self.wait_until(gone, timeout, what=f"{text!r} to go")

    def wait_for_row(self, row, predicate, timeout=DEFAULT_TIMEOUT, what=None):
        return self.wait_until(lambda: predicate(self.row_text(row)), timeout,
                               what=what or f"row {row}")

    def wait_still(self, timeout=DEFAULT_TIMEOUT):
        """Waits until the program waits for a key and the screen is the same on two captures
        in a row (all it wrote has been drawn); returns the screen."""
        last = [None]

        def still():
            screen = self.capture() if self.waiting_for_input() else None
            same, last[0] = screen is not None and screen == last[0], screen
            return screen if same else None
        return self.wait_until(still, timeout, what="the screen to be drawn whole")

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits until the program has ended; returns its exit code."""
        self.wait_until(lambda: os.path.exists(self._path("exit_code")), timeout,
                        what="the program to end")
        return self.exit_code

    def exited(self):
        return os.path.exists(self._path("exit_code"))

    # --- the program ------------------------------------------------------------------------

    @property
    def pid(self):
        return int(self._read("pid").strip())

    def kill(self, sig=_signal.SIGTERM):
        os.kill(self.pid, sig)

    def stopped(self):
        """Whether the program is stopped (Ctrl-Z) and the wrapper holds the terminal."""
        return os.path.exists(self._path("stopped"))

    def resume(self):
        """Brings a stopped program back to the foreground and continues it, as "fg" does."""
        os.kill(int(self._read("wrapper_pid")), _signal.SIGUSR1)

    def process_state(self):
        """The program's state letter from /proc ("S", "R", "T" when stopped), None when gone."""
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0]
        except (OSError, IndexError):
            return None

    @property
    def exit_code(self):
        return int(self._read("exit_code").strip())

    @property
    def stdout(self):
        return self._read_bytes("stdout")

    @property
    def stderr(self):
        return self._read_bytes("stderr")

    @property
    def stty_before(self):
        return self._read("stty_before").strip()

    @property
    def stty_after(self):
        return self._read("stty_after").strip()

    # --- output measurement -----------------------------------------------------------------

    def start_output_log(self):
        """From now on every byte that the program writes to the terminal is copied into a log
        (tmux pipe-pane); output_size() tells how many have arrived. It begins once the
        program waits for a key, so that the log starts between two of its screens."""
        self.wait_until(self.waiting_for_input, what="the program to wait for a key")
        self._log = os.path.join(self.results, "output.log")
        open(self._log, "wb").close()
        self._log_start = 0
        self.tmux("pipe-pane", "-O", "-t", "main", f"cat >> {shlex.quote(self._log)}")
        # What the program wrote before the log began may still arrive: it comes before the mark.
        self._log_start = self._wait_for_mark()

    def output_size(self):
        return len(self.output_bytes())

    def output_bytes(self):
        with open(self._log, "rb") as f:
            data = f.read()[self._log_start:]
        return re.sub(re.escape(self._MARK_START + self._mark_id) + rb"\d+\x07", b"", data)

    def waiting_for_input(self):
        """Whether the program sleeps in poll() or select(), as it does between keys (and not,
        say, in a write to the terminal that tmux has not read yet)."""
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] != "S":
                    return False
            with open(f"/proc/{self.pid}/wchan") as f:
                wchan = f.read().strip()
        except (OSError, IndexError):
            return False
        return wchan in _INPUT_WAITS or wchan in ("", "0")  # "0": a kernel that hides it

    def wait_output_settled(self, timeout=DEFAULT_TIMEOUT):
        """Waits until the program waits for a key again and everything it wrote before is in
        the log; returns the log size. The program's writes are done when it sleeps in poll();
        a mark then written to the pane's terminal comes after all of them, so once the mark is
        in the log, so is the rest (the marks are left out of output_bytes()). A key just sent
        may not have been read yet (and a lone Esc waits in poll() for what may follow it), so
        after a key wait first for what it does on the screen."""
        self.wait_until(self.waiting_for_input, timeout, what="the program to wait for a key")
        self._wait_for_mark(timeout)
        return self.output_size()

    # An operating system command that no terminal knows: tmux reads it and ignores it.
    _MARK_START = b"\x1b]7353;zh-mark-"

    def _wait_for_mark(self, timeout=DEFAULT_TIMEOUT):
        """Writes a mark to the pane's terminal, waits until it is in the log and returns the
        log's size up to its end."""
        self._marks += 1
        mark = self._MARK_START + self._mark_id + b"%d\x07" % self._marks
        tty = self.tmux("display-message", "-p", "-t", "main", "#{pane_tty}").strip()
        fd = os.open(tty, os.O_WRONLY | os.O_NOCTTY)
        try:
            os.write(fd, mark)
        finally:
            os.close(fd)

        def arrived():
            with open(self._log, "rb") as f:
                data = f.read()
            at = data.find(mark)
            return at + len(mark) if at >= 0 else None
        return self.wait_until(arrived, timeout, what="the log to catch up with the program")

    # --- internals --------------------------------------------------------------------------

    def _path(self, name):
        return os.path.join(self.results, name)

    def _read(self, name):
        with open(self._path(name), encoding="utf-8", errors="replace") as f:
            return f.read()

    def _read_bytes(self, name):
        with open(self._path(name), "rb") as f:
            return f.read()

    def _screen_for_error(self):
        try:
            return self.capture()
        except Exception as e:  # the server may be gone
            return f"(no screen: {e})"


class Suite:
    """A tiny runner: each test is a function; run() prints one line per test and the closing
    line "N passed, M failed, K skipped" and returns the process exit code: 1 if any failed,
    77 (ctest's skipped) if any test or part of one was skipped, else 0 (1 if none ran)."""

    def __init__(self, name):
        self.name = name
        self.tests = []

    def test(self, fn):
        self.tests.append(fn)
        return fn

    def run(self, *args):
        only = os.environ.get("ZALVOR_E2E_ONLY")
        passed = failed = skipped = 0
        for fn in self.tests:
            if only and only not in fn.__name__:
                continue
            start = time.monotonic()
            try:
                fn(*args)
            except Skipped as e:
                skipped += 1
                print(f"skip {self.name}.{fn.__name__}: {e}")
            except Exception:
                failed += 1
                print(f"FAIL {self.name}.{fn.__name__} ({time.monotonic() - start:.1f} s)")
                traceback.print_exc()
            else:
                passed += 1
                print(f"ok   {self.name}.{fn.__name__} ({time.monotonic() - start:.1f} s)")
        for part in _stood_aside:
            print(f"skip {self.name}, a part of a test: {part}")
        skipped += len(_stood_aside)
        print(f"{passed} passed, {failed} failed, {skipped} skipped")
        if failed:
            return 1
        if skipped:
            return SKIP_EXIT
        return 0 if passed > 0 else 1


def check(condition, message):
    if not condition:
        raise HarnessError(message)


def check_equal(got, want, what):
    if got != want:
        raise HarnessError(f"{what}: got {got!r}, want {want!r}")
