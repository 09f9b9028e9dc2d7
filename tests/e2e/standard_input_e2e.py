#!/usr/bin/env python3
"""The list tool reading its list from standard input ("-" as DATABASE): through a pipe and
with "<", every command gives what it gives for the file itself (the same output, messages
and exit code, the name "-" in place of the file's), for good lists and damaged ones alike;
what is no list (an endless pipe, a device, a folder) is refused as a file would be.

    python3 tests/e2e/standard_input_e2e.py BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Suite, check, check_equal  # noqa: E402

suite = Suite("standard_input")
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
TOOL = os.path.join(BUILD, "zalvor-db")
HEADER, RECORD = 88, 817


def tool(*args, stdin=None):
    """The tool run with stdin: bytes through a pipe, or a file (or descriptor) as with "<"."""
    if isinstance(stdin, bytes):
        return subprocess.run([TOOL] + list(args), capture_output=True, timeout=120, input=stdin)
    return subprocess.run([TOOL] + list(args), capture_output=True, timeout=120, stdin=stdin)


def same(got, want, what):
    """got == want; told apart by the first field that differs, shortened."""
    for field, g, w in zip(("exit code", "standard output", "standard error", "OUT"), got, want):
        if g != w:
            short = [x[:300] if isinstance(x, bytes) else x for x in (g, w)]
            check(False, f"{what}: the {field}: got {short[0]!r}, want {short[1]!r}")


def lists(folder):
    """Lists good and damaged, by name: their bytes."""
    sample = open(os.path.join(BUILD, "RODO_ZEV.DAT"), "rb").read()
    damaged = bytearray(sample)
    damaged[HEADER + RECORD + 5] ^= 0x20  # the second record's name: its check value no longer matches
    return {
        "sample": sample,
        "damaged": bytes(damaged),
        "cut inside record 3": sample[:HEADER + 2 * RECORD + 100],
        "shorter than its header": sample[:40],
        "with bytes after its last record": sample + b"\x01\x02\x03",
        "empty": b"",
    }


def commands(out):
    return [("dump", "{}"), ("check", "{}"), ("export", "json", "{}", "-"), ("export", "csv", "{}", out),
            ("export", "terminate30", "{}", out)]


@suite.test
def every_command_reads_a_pipe_as_it_reads_the_file(build):
    folder = tempfile.mkdtemp(prefix="zalvor-stdin-e2e-")
    try:
        out = os.path.join(folder, "OUT")
        for name, data in lists(folder).items():
            path = os.path.join(folder, "list.dat")
            with open(path, "wb") as f:
                f.write(data)
            for command in commands(out):
                what = f"{' '.join(command[:2])} of a list {name}"
                results = []
                for how in ("file", "pipe", "redirect"):
                    if os.path.exists(out):
                        os.unlink(out)
                    args = [w.format(path if how == "file" else "-") for w in command]
                    if how == "file":
                        r = tool(*args)
                    elif how == "pipe":
                        r = tool(*args, stdin=data)
                    else:
                        with open(path, "rb") as f:
                            r = tool(*args, stdin=f)
                    written = open(out, "rb").read() if os.path.exists(out) else None
                    results.append((r.returncode, r.stdout.replace(path.encode(), b"-"),
                                    r.stderr.replace(path.encode(), b"-"), written))
                same(results[1], results[0], f"{what} through a pipe against the file")
                same(results[2], results[0], f"{what} with < against the file")
                if name == "damaged" and command[0] != "dump":
                    check_equal(results[1][0], 1, f"{what}: the exit code")
                    check(b"record 2" in results[1][1] + results[1][2], f"{what}: record 2 named: {results[1]}")
                if name == "sample":
                    check_equal(results[1][0], 0, f"{what}: {results[1][2]!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


@suite.test
def what_is_no_list_on_standard_input_is_refused(build):
    folder = tempfile.mkdtemp(prefix="zalvor-stdin-e2e-")
    try:
        # An endless pipe ends at 64 MiB, more than the largest list and what may follow it.
        feeder = subprocess.Popen(["cat", "/dev/zero"], stdout=subprocess.PIPE)
        try:
            r = tool("check", "-", stdin=feeder.stdout)
        finally:
            feeder.stdout.close()
            feeder.kill()
            feeder.wait()
        check_equal((r.returncode, r.stderr), (1, b"zalvor-db: -: cannot read: larger than 64 MiB\n"),
                    "an endless pipe")
        # A device and a folder, as their names are refused.
        for path in ("/dev/null", folder):
            by_name = tool("check", path)
            fd = os.open(path, os.O_RDONLY)
            try:
                given = tool("check", "-", stdin=fd)
            finally:
                os.close(fd)
            check_equal(by_name.returncode, 1, f"check {path}")
            check_equal((given.returncode, given.stderr), (1, by_name.stderr.replace(path.encode(), b"-")),
                        f"{path} as standard input")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(suite.run(BUILD))
