#!/usr/bin/env python3
"""The installed program: `cmake --install` into a scratch prefix, run there by a user who
cannot write it; the Debian package; the manual pages.

    python3 tests/e2e/install_e2e.py BUILD_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Skipped, Suite, Terminal, check, check_equal, needs  # noqa: E402
from viewer_e2e import BUILD, DEFAULTS, PRELUDE, WIZARD_SCREENS, wait_main_screen, walk_wizard_with_defaults  # noqa: E402

suite = Suite("install")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NOBODY_UID = 65534
AS_NOBODY = ["setpriv", f"--reuid={NOBODY_UID}", f"--regid={NOBODY_UID}", "--clear-groups"]
INSTALLED = ["bin/zalvor", "bin/zalvor-db", "share/zalvor/RODO_ZEV.DAT", "share/man/man1/zalvor.1",
             "share/man/man1/zalvor-db.1", "share/doc/zalvor/README.md", "share/doc/zalvor/list-format.md",
             "share/doc/zalvor/sample-list.txt", "share/bash-completion/completions/zalvor",
             "share/bash-completion/completions/zalvor-db"]
# The package holds the same as debhelper makes it: the manual pages and the documents above
# 4 KiB compressed, the copyright file and the changelog beside them.
PACKAGED = ["bin/zalvor", "bin/zalvor-db", "share/zalvor/RODO_ZEV.DAT", "share/man/man1/zalvor.1.gz",
            "share/man/man1/zalvor-db.1.gz", "share/doc/zalvor/README.md.gz", "share/doc/zalvor/list-format.md.gz",
            "share/doc/zalvor/sample-list.txt.gz", "share/doc/zalvor/copyright", "share/doc/zalvor/changelog.gz",
            "share/bash-completion/completions/zalvor", "share/bash-completion/completions/zalvor-db"]


def run(*cmd, **kw):
    r = subprocess.run(list(cmd), capture_output=True, timeout=300, **kw)
    check(r.returncode == 0, f"{' '.join(cmd)}: exit {r.returncode}: {r.stderr.decode(errors='replace')[-2000:]}")
    return r.stdout.decode(errors="replace")


def tree(root):
    found = {}
    for d, _, files in os.walk(root):
        for name in files:
            p = os.path.join(d, name)
            st = os.stat(p)
            found[os.path.relpath(p, root)] = (st.st_size, st.st_mtime_ns)
    return found


@suite.test
def the_installed_program_runs_for_a_user_who_cannot_write_its_prefix(build):
    if os.geteuid() != 0:
        raise Skipped("running the program as another user (nobody) needs root, as CI has")
    scratch = tempfile.mkdtemp(prefix="zalvor-install-e2e-")
    try:
        os.chmod(scratch, 0o755)
        prefix = os.path.join(scratch, "prefix")
        run("cmake", "--install", BUILD, "--prefix", prefix)
        for rel in INSTALLED:
            check(os.path.isfile(os.path.join(prefix, rel)), f"{rel} is not installed")
        home = os.path.join(scratch, "home")
        config = os.path.join(home, "config")
        os.makedirs(config)
        os.chown(home, NOBODY_UID, NOBODY_UID)
        os.chown(config, NOBODY_UID, NOBODY_UID)
        env = {"HOME": home, "XDG_CONFIG_HOME": config, "XDG_DATA_HOME": os.path.join(home, "data"),
               "XDG_DATA_DIRS": os.path.join(prefix, "share")}
        before = tree(prefix)
        program = AS_NOBODY + [os.path.join(prefix, "bin", "zalvor")]
        with Terminal(program, cwd=home, env=env, prelude=PRELUDE) as t:
            walk_wizard_with_defaults(t)
            wait_main_screen(t)
            check(" Залворские BBS v.20 " in t.lines()[1], "the list window's title")
            check(t.row_text(3, 3, 31).strip() != "", "the installed sample list's first entry")
            t.send_keys("Down", "Down")
            t.wait_for_row(5, lambda r: True)
            t.send_keys("Escape")
            check_equal(t.wait_exit(), 0, "exit code")
            check_equal(t.stty_after, t.stty_before, "terminal modes")
            check_equal(t.stderr, b"", "standard error")
        settings = os.path.join(config, "zalvor", "zalvor.CFG")
        with open(settings, "rb") as f:
            data = f.read()
        check_equal(len(data), 176, "settings size")
        check_equal(data[:84] + data[88:], DEFAULTS[:84] + DEFAULTS[88:], "the wizard's answers")
        check_equal(data[84:86], (3).to_bytes(2, "little"), "the saved position")
        check_equal(os.stat(settings).st_uid, NOBODY_UID, "the settings file's owner")
        check_equal(os.stat(os.path.dirname(settings)).st_mode & 0o777, 0o700, "the settings folder's mode")
        check_equal(tree(prefix), before, "the prefix after the run")
        # The second start: the main screen at once, at the saved position.
        with Terminal(program, cwd=home, env=env, prelude=PRELUDE) as t:
            wait_main_screen(t)
            check(not any(WIZARD_SCREENS[0] in ln for ln in t.lines()), "the wizard ran again")
            check_equal(t.attr_at(3, 5) & 0xFF, 0xF0, "the highlight on entry 3")
            t.send_keys("Escape")
            check_equal(t.wait_exit(), 0, "exit code of the second start")
    finally:
        if not os.environ.get("ZALVOR_E2E_KEEP"):
            shutil.rmtree(scratch, ignore_errors=True)


@suite.test
def the_debian_package_holds_the_installation(build):
    needs("file", "dpkg-shlibdeps")
    scratch = tempfile.mkdtemp(prefix="zalvor-deb-e2e-")
    try:
        run("cpack", "-G", "DEB", "-B", scratch, "--config", os.path.join(BUILD, "CPackConfig.cmake"), cwd=BUILD)
        debs = [n for n in os.listdir(scratch) if n.endswith(".deb")]
        check_equal(len(debs), 1, f"packages made: {debs}")
        deb = os.path.join(scratch, debs[0])
        listing = run("dpkg-deb", "-c", deb)
        for rel in PACKAGED:
            check(f"./usr/{rel}" in listing, f"/usr/{rel} is not in the package:\n{listing}")
        fields = run("dpkg-deb", "-f", deb, "Package", "Architecture", "Depends")
        check("Package: zalvor" in fields and "libc6" in fields, f"control fields: {fields}")
        root = os.path.join(scratch, "root")
        run("dpkg", "-x", deb, root)
        check_equal(sorted(tree(os.path.join(root, "usr"))), sorted(PACKAGED), "the extracted files")
        out = run(os.path.join(root, "usr/bin/zalvor"), "--version")
        check(out.startswith("zalvor "), f"--version of the extracted program: {out!r}")
        out = run(os.path.join(root, "usr/bin/zalvor-db"), "check", os.path.join(root, "usr/share/zalvor/RODO_ZEV.DAT"))
    finally:
        if not os.environ.get("ZALVOR_E2E_KEEP"):
            shutil.rmtree(scratch, ignore_errors=True)


@suite.test
def the_manual_pages_render_without_warnings_and_name_every_option(build):
    needs("groff", "man")
    for page, program in (("zalvor.1", "zalvor"), ("zalvor-db.1", "zalvor-db")):
        path = os.path.join(SOURCE, "docs", page)
        r = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", path], capture_output=True, timeout=60)
        check_equal((r.returncode, r.stderr.decode()), (0, ""), f"groff -ww on {page}")
        env = dict(os.environ, MANPAGER="cat", MANWIDTH="80", LANG="C.UTF-8", MAN_DISABLE_SECCOMP="1")
        text = subprocess.run(["man", "-l", path], capture_output=True, env=env, timeout=60)
        check_equal(text.returncode, 0, f"man -l {page}")
        rendered = re.sub(r".\x08", "", text.stdout.decode())
        check(program.upper() + "(1)" in rendered, f"the page's header: {rendered[:200]!r}")
        # Every option of the program's own help, and for the list tool every command of it.
        usage = run(os.path.join(BUILD, program), "--help")
        names = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", usage))
        if program == "zalvor-db":
            # Each command, and the options and formats of each command's own help.
            commands = set(re.findall(r"^  ([a-z]+) ", usage, re.M))
            names |= commands
            for command in commands:
                text = run(os.path.join(BUILD, program), command, "--help")
                names |= set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", text))
                names |= set(re.findall(r"^  ([a-z0-9]+) {2,}", text, re.M))
        for name in sorted(names):
            check(name in rendered.replace("\u2010", "-"), f"{name} of {program} --help is not in {page}")


if __name__ == "__main__":
    sys.exit(suite.run(BUILD))
