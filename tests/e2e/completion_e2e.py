#!/usr/bin/env python3
"""The bash completion of zalvor and zalvor-db: lines completed in a bash that has loaded
bash-completion and the scripts of completion/, with the built programs on PATH; the formats
completed are those the program's own help lists; and Tab typed in an interactive bash in
tmux completes a line on the screen.

    python3 tests/e2e/completion_e2e.py BUILD_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import Suite, Terminal, check, check_equal, needs  # noqa: E402

suite = Suite("completion")
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
SCRIPTS = os.path.join(SOURCE, "completion")

# Completes the line given (its last word is the one being completed) as bash does at a Tab:
# the words, the index of the last, and the function the command's "complete -F" names.
COMPLETE = r'''
source "$BASH_COMPLETION"
source "$SCRIPTS/zalvor"
source "$SCRIPTS/zalvor-db"
COMP_LINE=$1
COMP_POINT=${#COMP_LINE}
read -ra COMP_WORDS <<<"$COMP_LINE"
[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMPREPLY=()
completion=$(complete -p "${COMP_WORDS[0]}")
function=${completion#*-F }
function=${function%% *}
"$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
'''


def complete(line, cwd):
    env = dict(os.environ, PATH=BUILD + os.pathsep + os.environ.get("PATH", ""), BASH_COMPLETION=BASH_COMPLETION,
               SCRIPTS=SCRIPTS)
    r = subprocess.run(["bash", "-c", COMPLETE, "complete", line], capture_output=True, cwd=cwd, env=env, timeout=60)
    check_equal(r.returncode, 0, f"completing {line!r}: {r.stderr.decode(errors='replace')}")
    return sorted(w for w in r.stdout.decode().split("\n") if w)


def help_formats(command):
    """The formats `zalvor-db COMMAND --help` lists: the registry's names."""
    text = subprocess.run([os.path.join(BUILD, "zalvor-db"), command, "--help"], capture_output=True).stdout.decode()
    block = text.split("Formats:\n", 1)[1].split("\n\n", 1)[0]
    return sorted(re.findall(r"^  ([a-z0-9]+) ", block, re.M))


@suite.test
def lines_complete_with_the_programs_own_words(build):
    needs(BASH_COMPLETION)
    folder = tempfile.mkdtemp(prefix="zalvor-completion-e2e-")
    try:
        open(os.path.join(folder, "RODO_ZEV.DAT"), "wb").close()
        os.mkdir(os.path.join(folder, "lists"))
        formats = help_formats("export")
        check("syncterm" in formats and "json" in formats, f"the formats of export --help: {formats}")
        cases = [
            ("zalvor-db ex", ["export"]),
            ("zalvor-db export sy", ["syncterm"]),
            ("zalvor-db export json --co", ["--compact"]),
            ("zalvor-db export ", formats),
            ("zalvor-db export csv --", ["--bom", "--force", "--help", "--keep-going"]),
            ("zalvor-db export qodem RODO_ZEV.DAT out --m", ["--merge"]),
            ("zalvor-db export json R", ["RODO_ZEV.DAT"]),
            ("zalvor-db export --force json R", ["RODO_ZEV.DAT"]),
            ("zalvor-db export json RODO_ZEV.DAT l", ["lists"]),
            ("zalvor-db ch", ["check"]),
            ("zalvor-db check ", ["RODO_ZEV.DAT", "lists"]),
            ("zalvor-db dump R", ["RODO_ZEV.DAT"]),
            ("zalvor-db generate ", []),
            ("zalvor-db generate 10 R", ["RODO_ZEV.DAT"]),
            ("zalvor-db generate 10 out --s", ["--seed"]),
            ("zalvor-db generate --seed ", []),
            ("zalvor-db --ver", ["--version"]),
            ("zalvor --co", ["--config-file"]),
            ("zalvor --list R", ["RODO_ZEV.DAT"]),
            ("zalvor --charset ", []),
            ("zalvor C", ["CONFIG"]),
        ]
        if "import" in complete("zalvor-db ", folder):
            cases.append(("zalvor-db import ", help_formats("import")))
        for line, want in cases:
            check_equal(complete(line, folder), sorted(want), f"the completion of {line!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


@suite.test
def tab_in_an_interactive_bash_completes_the_line(build):
    needs(BASH_COMPLETION)
    folder = tempfile.mkdtemp(prefix="zalvor-completion-e2e-")
    try:
        rc = os.path.join(folder, "bashrc")
        with open(rc, "w") as f:
            f.write(f"source {BASH_COMPLETION}\nsource {SCRIPTS}/zalvor-db\nPS1='ready> '\n")
        env = {"PATH": BUILD + os.pathsep + os.environ.get("PATH", ""), "HOME": folder, "INPUTRC": "/dev/null"}
        # The harness keeps the program's output streams: bash draws on the terminal itself.
        shell = f"exec bash --noprofile --rcfile {rc} -i </dev/tty >/dev/tty 2>&1"
        with Terminal(["sh", "-c", shell], cwd=folder, env=env) as t:
            t.wait_for_text("ready>")
            t.send_text("zalvor-db ex")
            t.send_keys("Tab")
            t.send_text("json --co")
            t.send_keys("Tab")
            t.wait_for_text("zalvor-db export json --compact")
            t.send_keys("C-c")
            t.send_text("exit\n")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(suite.run(BUILD))
