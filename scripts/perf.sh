#!/usr/bin/env bash
# Measures what the users feel, each cost against its limit in the same run, and prints every
# figure with its limit and ratio:
#
#   start-up with 32767 records to the first frame   vs one read call per record, checked with the
#                                                       machine's fastest CRC-32 (libdeflate or zlib)
#   a key (Down, PgDn, End, a search letter, Tab)    per key, on 30 and 32767 entries, and its growth;
#                                                       Tab against the same reads as the start-up
#   bytes sent to the terminal per key on a walk      vs the minimum for the changed cells, and a repaint
#   the six exports over 32767 records                vs the same reads of their records and one
#                                                       buffered write of the same bytes
#   the four dialing directories, and --merge into    vs reading and checking every record (and
#     32767 entries of the user's own or over itself    the user's file once) and one write of
#                                                       the same bytes, synced and renamed
#   peak resident size with 32767 records             vs the size of the list's names
#   every command at 65535 records (the most a list   start-up, Tab and the viewer's memory as above;
#     file's header can count)                          every export and import vs its limit as above,
#                                                       with its peak memory; and the cost per record of
#                                                       every command at 1000, 8000, 32767 and 65535
#                                                       records, which must agree within 1.3 times
#
#   peak resident memory of every command         getrusage of the real zalvor-db run alone
#
# Usage: scripts/perf.sh [--quick]
#   --quick  one short round (for a look, not for figures to keep)
# Environment: PERF_BUILD (default build-bench), PERF_JOBS (default nproc), PERF_ROUNDS (the
# rounds of every benchmark, default 9: each figure is the median of its rounds, and the rounds
# are interleaved, every benchmark once per round, so that a change of the machine's load
# meets all of them alike).
# Results: the table on standard output, also in $PERF_BUILD/perf/summary.md, and every
# benchmark's JSON beside it. Each ratio is taken within one run, so a slow or busy machine
# slows both sides alike. A missed goal is marked in the table, named on standard error, and
# makes the script exit with 1 once the table is out (a failed build or measurement: 1 too).
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
build=${PERF_BUILD:-build-bench}
jobs=${PERF_JOBS:-$(nproc)}
quick=0
[[ ${1:-} == --quick ]] && quick=1

echo "== building into $build (Release, benchmarks on)" >&2
mkdir -p "$build"
build=$(cd "$build" && pwd)  # absolute: the export measurement works in a folder of its own
if ! { cmake -S . -B "$build" -DZALVOR_BENCH=ON -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" -j"$jobs" --target zalvor zalvor-db startup_bench keys_bench terminal_output_bench \
    memory_bench export_bench phonebook_bench import_bench nodelist_bench scale_bench; } >"$build/perf-build.log" 2>&1; then
  cat "$build/perf-build.log" >&2
  echo "the build failed" >&2
  exit 1
fi

out="$build/perf"
rm -rf "$out"
mkdir -p "$out"

run_bench() {  # name, round, extra benchmark arguments...
  local name=$1 round=$2
  shift 2
  echo "== $name, round $round" >&2
  "$build/$name" --benchmark_out="$out/$name.$round.json" --benchmark_out_format=json "$@" >"$out/$name.log" 2>&1 || {
    echo "$name failed; its output:" >&2
    cat "$out/$name.log" >&2
    exit 1
  }
}

rounds=${PERF_ROUNDS:-9}
timed=()
if ((quick)); then
  rounds=1
  timed=(--benchmark_min_time=0.1)
fi
cut -d' ' -f1-3 /proc/loadavg >"$out/load-start.txt"
for round in $(seq 1 "$rounds"); do
  for name in startup_bench keys_bench terminal_output_bench memory_bench export_bench phonebook_bench import_bench \
    nodelist_bench scale_bench; do
    run_bench "$name" "$round" "${timed[@]}"
  done
done

# Peak resident memory of each command as a user runs it: the real zalvor-db, one process a
# command, its figure from getrusage when it has ended (the median of three runs). GNU time
# (Debian's package time) is needed for it.
echo "== peak memory of every command" >&2
python3 - "$build/zalvor-db" "$build/memory_bench" "$build/scale_bench" "$build/phonebook_bench" "$out" <<'PY'
import json, os, shutil, statistics, subprocess, sys

tool, maker, nodelist_maker, own_maker, out = sys.argv[1:]
# Through GNU time, whose own few pages are all the child starts with: a child forked from
# this script would count the script's resident size as its own (the kernel keeps the peak
# across exec).
if not os.access("/usr/bin/time", os.X_OK):
    sys.exit("the peak memory is taken by GNU time: /usr/bin/time is missing (Debian's package time)")
def peak_kb(args, figure):
    with open(os.devnull, "wb") as null:
        status = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", figure, tool] + args, stdout=null, stderr=null)
    if status != 0:
        sys.exit("zalvor-db %s failed" % " ".join(args))
    return int(open(figure).read().split()[-1])

peaks = {}
# The list of 32767 records, and the one of 65535 (its figures named "cap ..."), each in a
# folder of its own; the imports read the exports made just before them.
for records, prefix in [(32767, ""), (65535, "cap ")]:
    work = os.path.join(out, "rss" if records == 32767 else "rss-cap")
    os.makedirs(work, exist_ok=True)
    subprocess.run([maker, "--make-folder", work, str(records)], check=True)
    db = os.path.join(work, "RODO_ZEV.DAT")
    figure = os.path.join(work, "maxrss")
    def median_kb(args):
        return statistics.median(peak_kb(args, figure) for _ in range(3))
    exports = ["terminate30", "terminate15", "telemate", "mblist", "boardlist", "text", "json", "csv",
               "syncterm", "qodem", "minicom", "icyterm"]
    for fmt in exports:
        target = os.path.join(work, "out." + fmt)
        peaks[prefix + "export " + fmt] = median_kb(["export", fmt, db, target, "--force"])
    for fmt in ["syncterm", "qodem", "minicom", "icyterm"]:
        target = os.path.join(work, "out." + fmt)
        peaks[prefix + "export %s --merge" % fmt] = median_kb(["export", fmt, db, target, "--merge"])
        peaks[prefix + "user file " + fmt] = os.path.getsize(target) // 1024
    # --merge into a directory of the user's own (phonebook_bench's, of 32767 other names), each
    # run from a fresh copy of it.
    if not prefix:
        subprocess.run([own_maker, "--make-own", work], check=True)
        for fmt in ["syncterm", "qodem", "minicom", "icyterm"]:
            own, target = os.path.join(work, "own." + fmt), os.path.join(work, "merged." + fmt)
            def merged_kb():
                shutil.copyfile(own, target)
                return peak_kb(["export", fmt, db, target, "--merge"], figure)
            peaks["export %s --merge into own" % fmt] = statistics.median(merged_kb() for _ in range(3))
            peaks["own file " + fmt] = os.path.getsize(own) // 1024
    for fmt in ["json", "csv", "syncterm", "qodem", "minicom", "icyterm"]:
        peaks[prefix + "import " + fmt] = median_kb(["import", fmt, os.path.join(work, "out." + fmt),
                                                     os.path.join(work, "imported.dat"), "--force"])
    if prefix:
        nodelist = os.path.join(work, "NODELIST.122")
        subprocess.run([nodelist_maker, "--make-nodelist", nodelist, str(records)], check=True)
        peaks[prefix + "import nodelist"] = median_kb(["import", "nodelist", nodelist, os.path.join(work, "imported.dat"),
                                                       "--force", "--utc-offset", "+03:00"])
        for name in os.listdir(work):  # the folder's 700 MB are not kept
            os.remove(os.path.join(work, name))
json.dump(peaks, open(os.path.join(out, "peaks.json"), "w"))
PY

# System calls of one start-up, counted by strace (when it is there): the headless program up
# to its first frame on a list of 32767 records.
folder="$out/folder"
mkdir -p "$folder"
"$build/memory_bench" --make-folder "$folder" 32767
if command -v strace >/dev/null; then
  echo "== system calls of a start-up (strace)" >&2
  strace -f -c -o "$out/startup.strace" "$build/memory_bench" --child "$folder/zalvor" >/dev/null
fi

# The real program in a real terminal (tmux, 80x25): its resident size at the first frame,
# with 32767 records and with one.
real_rss() {  # folder -> VmHWM in kB at the first frame, or nothing
  local dir=$1 socket="zalvor-perf-$$" pid="" hwm=""
  cp "$build/zalvor" "$dir/zalvor"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "exec '$dir/zalvor'" || return 0
  for _ in $(seq 1 100); do
    if tmux -L "$socket" capture-pane -p 2>/dev/null | grep -q 'Информация'; then
      pid=$(tmux -L "$socket" display -p '#{pane_pid}')
      break
    fi
    sleep 0.1
  done
  if [[ -n $pid ]]; then
    sleep 0.2
    hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    tmux -L "$socket" send-keys Escape
    sleep 0.3
  fi
  tmux -L "$socket" kill-server 2>/dev/null || true
  echo "$hwm"
}
if command -v tmux >/dev/null; then
  echo "== the real program in tmux" >&2
  one="$out/folder-one"
  mkdir -p "$one"
  "$build/memory_bench" --make-folder "$one" 1
  echo "{\"full_kb\": \"$(real_rss "$folder")\", \"one_kb\": \"$(real_rss "$one")\"}" >"$out/real_rss.json"
fi

{
  echo "nproc=$(nproc)"
  echo "cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)"
  echo "memory=$(awk '/^MemTotal:/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
  echo "kernel=$(uname -r)"
  echo "compiler=$(${CXX:-c++} --version | head -1)"
  echo "load_start=$(cat "$out/load-start.txt")"
  echo "load=$(cut -d' ' -f1-3 /proc/loadavg)"
  echo "rounds=$rounds"
} >"$out/machine.txt"

python3 - "$out" <<'PY'
import json, os, re, statistics, sys

out = sys.argv[1]
peaks = json.load(open(os.path.join(out, "peaks.json")))

def runs(name):
    """The iteration runs of a benchmark program by name, each figure the median over the rounds."""
    rounds = []
    k = 1
    while os.path.exists(os.path.join(out, "%s.%d.json" % (name, k))):
        with open(os.path.join(out, "%s.%d.json" % (name, k))) as f:
            rounds.append(json.load(f))
        k += 1
    seen = {}
    for data in rounds:
        for b in data["benchmarks"]:
            if b.get("error_occurred"):
                continue
            seen.setdefault(b.get("run_name", b["name"]), []).append(b)
    found = {}
    for base, runs_of in seen.items():
        merged = dict(runs_of[0])
        for key, value in runs_of[0].items():
            if isinstance(value, (int, float)) and not isinstance(value, bool):
                merged[key] = statistics.median(r[key] for r in runs_of if key in r)
        merged["rounds"] = len(runs_of)
        found[base] = merged
    return found

def find(r, prefix):
    for k, v in r.items():
        if k.startswith(prefix):
            return v
    raise KeyError(prefix)

def ms(b):
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * unit

rows = []
memory_missed = []
def peak(command, bound_mb=None):
    """The peak resident memory of a command, with its goal when it has one."""
    kb = peaks[command]
    text = "%.1f MB" % (kb * 1024 / 1e6)
    if bound_mb is not None:
        met = kb * 1024 / 1e6 <= bound_mb
        text += " (≤ %.1f MB: %s)" % (bound_mb, "yes" if met else "**no**")
        if not met:
            memory_missed.append("%s: %.1f MB, goal %.1f MB" % (command, kb * 1024 / 1e6, bound_mb))
    return text

def row(figure, value, limit, ratio, goal=None, memory=""):
    met = "" if goal is None else ("yes" if ratio <= goal else "**no**")
    rows.append((figure, value, limit, "%.2f" % ratio if ratio is not None else "", "" if goal is None else "≤ %.2f" % goal, met,
                 memory))

lines = []
# Start-up.
s = runs("startup_bench")
st = find(s, "BM_StartupToFirstFrame")
row("Start-up to the first frame, 32767 records", "%.1f ms" % st["startup_ms"],
    "%.1f ms (one read per record, fastest CRC)" % st["limit_ms"], st["ratio"], 1.3)
sel = find(s, "BM_SelectEveryRecord")
row("  of it: Select of every record", "%.1f ms" % sel["select_all_ms"], "%.1f ms" % sel["limit_ms"], sel["ratio"])
bl = find(s, "BM_BuildBbsList")
row("  of it: the list's fill (Select and Add)", "%.1f ms" % bl["build_list_ms"], "%.1f ms" % bl["limit_ms"], bl["ratio"])
rr = find(s, "BM_ReadRecordByRecord")
row("  the system's part: one read call per record, unchecked", "%.1f ms (%.2f µs a call)" % (rr["record_reads_ms"], rr["us_per_call"]),
    "%.1f ms (the same bytes in 1 MiB reads)" % rr["limit_ms"], rr["ratio"])
crcs = sorted((k[len("crc_gbps_"):], v) for k, v in st.items() if k.startswith("crc_gbps_"))
extra = ["CRC-32 on one record's 813 bytes, GB/s: " + ", ".join("%s %.2f" % (n, v) for n, v in crcs)
         + " (the limit uses the fastest of libdeflate and zlib; the program is libdeflate's)",
         "allocations per record at start-up: %.2f" % st["allocations_per_record"],
         "file reads per record: %.3f, seeks asked for per record: %.3f" % (st["file_reads_per_record"], st["file_seeks_per_record"]),
         "first frame: %d bytes" % st["frame_bytes"]]
trace = os.path.join(out, "startup.strace")
if os.path.exists(trace):
    calls = {}
    for line in open(trace):
        m = re.match(r"\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)$", line)
        if m:
            calls[m.group(2)] = int(m.group(1))
    extra.append("system calls of one start-up (strace): read %d, lseek %d, pread64 %d, for 32767 records"
                 % (calls.get("read", 0), calls.get("lseek", 0), calls.get("pread64", 0)))

# Keys.
k = runs("keys_bench")
keys = ["Down", "PgDn", "End", "SearchLetterFoundLast", "SearchLetterNoMatch", "Tab"]
key_rows = []
for name in keys:
    small = find(k, "BM_Key/%s/30/" % name)
    big = find(k, "BM_Key/%s/32767/" % name)
    key_rows.append((name, small["key_us"], big["key_us"], big["key_us"] / small["key_us"], small["frame_bytes"], big["frame_bytes"]))
    if name == "Tab":
        row("Tab (working-now marks), 32767 entries", "%.1f ms" % (big["key_us"] / 1000),
            "%.1f ms (one read per record, fastest CRC)" % big["limit_ms"], big["ratio"], 1.3)

# Terminal output.
t = find(runs("terminal_output_bench"), "BM_TerminalOutputWalk")
row("Bytes to the terminal per key, walk of %d keys" % t["keys"], "%.0f B" % t["bytes_per_key"],
    "%.0f B (minimum for the changed cells)" % t["minimum_per_key"], t["ratio"], 1.25)
row("  the same against a full repaint", "%.0f B" % t["bytes_per_key"], "%.0f B (full repaint)" % t["full_repaint_per_key"],
    t["of_full_repaint"])
extra.append("terminal walk: worst single key %.2f of its minimum; by part: Down %.2f, PgDn %.2f, search %.2f, windows %.2f; first frame %d bytes"
             % (t["worst_key_ratio"], t["ratio_down"], t["ratio_pgdn"], t["ratio_search"], t["ratio_windows"], t["first_frame_bytes"]))

# Exports.
e = runs("export_bench")
for fmt in ["Terminate30", "Terminate15", "Telemate", "MbList", "BoardList", "TextTable"]:
    x = find(e, "Export/%s/" % fmt)
    table = fmt in ("MbList", "BoardList", "TextTable")
    row("Export %s, 32767 records" % fmt, "%.1f ms" % x["writer_ms"], "%.1f ms (the same reads, one write a file, synced and renamed)" % x["limit_ms"],
        x["ratio"], 1.3 if table else None)
    row("  the same against one buffered write alone", "%.1f ms" % x["writer_ms"], "%.2f ms" % x["one_write_ms"], x["of_one_write"])
# JSON and CSV, which write each field through a table straight into the output, within a
# quarter of their limit; the other exports of the list tool within a half.
def export_goal(fmt):
    return 1.25 if fmt in ("json", "csv") else 1.5
for fmt in ["terminate30", "terminate15", "telemate", "mblist", "boardlist", "text", "json", "csv"]:
    x = find(e, "Command/%s" % fmt)
    row("zalvor-db export %s, 32767 records" % fmt, "%.1f ms" % x["command_ms"],
        "%.1f ms (the same reads, one buffered write, fsync and rename)" % x["limit_ms"], x["ratio"],
        export_goal(fmt), peak("export " + fmt, 16))

# The dialing directories: the whole command, against reading and checking every record and
# one write of the same bytes, synced and renamed (for --merge, the user's file read once
# besides): the export; --merge into a directory of 32767 entries of the user's own, other names
# than the list's (its bound of memory 16 MB and twice that file); --merge into the export itself,
# every entry replaced.
p = runs("phonebook_bench")
for fmt in ["syncterm", "qodem", "minicom", "icyterm"]:
    for kind, label, memory, user in [("export", "", "export " + fmt, None),
                                      ("merge", " --merge into 32767 entries of the user's own",
                                       "export %s --merge into own" % fmt, "own file " + fmt),
                                      ("merge-over-itself", " --merge over itself", "export %s --merge" % fmt,
                                       "user file " + fmt)]:
        x = find(p, "Phonebook/%s/%s/" % (fmt, kind))
        bound = 16 + (2 * peaks[user] * 1024 / 1e6 if user else 0)
        reads = "reads, checks, " + ("the user's %.1f MB read, " % (x["user_bytes"] / 1e6) if user else "")
        row("zalvor-db export %s%s, 32767 records" % (fmt, label),
            "%.0f ms" % x["command_ms"], "%.0f ms (%sone write of %.1f MB, synced and renamed)" % (x["limit_ms"], reads, x["bytes"] / 1e6),
            x["ratio"], 1.5, peak(memory, bound))

# The list back from JSON and CSV: the whole command, against reading the file whole and one
# write of the list's bytes, synced and renamed.
i = runs("import_bench")
for fmt in ["json", "csv"]:
    x = find(i, "Import/%s" % fmt)
    row("zalvor-db import %s, 32767 records" % fmt, "%.0f ms" % x["command_ms"],
        "%.0f ms (the %.1f MB file read through in 1 MiB reads, one write of the list, synced and renamed)" % (x["limit_ms"], x["bytes"] / 1e6),
        x["ratio"], 2.0, peak("import " + fmt))

# A nodelist's import: the whole command, against reading the nodelist once and checking its
# CRC, then one write of a list of as many records, synced and renamed.
x = find(runs("nodelist_bench"), "NodelistImport")
row("zalvor-db import nodelist, %d lines (%.1f MB), %d records" % (x["lines"], x["nodelist_bytes"] / 1e6, x["records"]),
    "%.0f ms" % x["command_ms"], "%.0f ms (one read, its CRC, one write of the list, synced and renamed)" % x["limit_ms"],
    x["ratio"], 2.0)

# Memory.
m = find(runs("memory_bench"), "BM_PeakResident")
row("Peak resident size for the list, 32767 entries", "%.2f MB" % (m["list_rss_bytes"] / 1e6),
    "%.2f MB (the names)" % (m["names_bytes"] / 1e6), m["ratio"], 1.5)
row("  heap at its peak for the list", "%.2f MB" % (m["list_heap_peak_bytes"] / 1e6), "%.2f MB" % (m["names_bytes"] / 1e6), m["heap_ratio"])
extra.append("peak resident size of the whole program: %.2f MB with 32767 records, %.2f MB with one record (headless)"
             % (m["peak_rss_bytes"] / 1e6, m["peak_rss_one_record_bytes"] / 1e6))

# At the cap: 65535 records, the most a list file's header can count. The viewer reads and
# checks them all and lists the first 32767; its memory is held to those names.
m = find(runs("memory_bench"), "BM_CapPeakResident")
row("Peak resident size for the list, 65535 records (32767 listed)", "%.2f MB" % (m["list_rss_bytes"] / 1e6),
    "%.2f MB (the listed names)" % (m["names_bytes"] / 1e6), m["ratio"], 1.5)
row("  heap at its peak for the list", "%.2f MB" % (m["list_heap_peak_bytes"] / 1e6), "%.2f MB" % (m["names_bytes"] / 1e6),
    m["heap_ratio"])
sc = runs("scale_bench")
cap = lambda command: find(sc, "Cap/%s/" % command)
x = cap("startup")
row("Start-up to the first frame, 65535 records", "%.1f ms" % x["command_ms"],
    "%.1f ms (one read per record, fastest CRC)" % x["limit_ms"], x["ratio"], 1.3)
x = cap("tab")
row("Tab (working-now marks), 65535 records", "%.1f ms" % x["command_ms"],
    "%.1f ms (one read per record, fastest CRC)" % x["limit_ms"], x["ratio"], 1.3)
# Every export and import at the cap, on the disk as the rows above, with the ratio of the same
# run with its files in memory beside it (no disk, so nearer the program's own share).
def in_memory(command):
    return find(sc, "Scale/%s/65535/" % command)
cap_commands = [("export " + f, "export-" + f, export_goal(f), 16) for f in
                ["terminate30", "terminate15", "telemate", "mblist", "boardlist", "text", "json", "csv",
                 "syncterm", "qodem", "minicom", "icyterm"]]
cap_commands += [("export %s --merge over itself" % f, "merge-" + f, 1.5, 16 + 2 * peaks["cap user file " + f] * 1024 / 1e6)
                 for f in ["syncterm", "qodem", "minicom", "icyterm"]]
cap_commands += [("import " + f, "import-" + f, 2.0 if f in ("json", "csv", "nodelist") else None, None)
                 for f in ["json", "csv", "syncterm", "qodem", "minicom", "icyterm", "nodelist"]]
for command, name, goal, bound in cap_commands:
    x = cap(name)
    row("zalvor-db %s, 65535 records" % command, "%.0f ms" % x["command_ms"],
        "%.0f ms (as at 32767; the ratio with the files in memory: %.2f)" % (x["limit_ms"], in_memory(name)["ratio"]),
        x["ratio"], goal,
        peak("cap " + command.replace(" over itself", ""), bound))
# The cost per record at each size: (T(N) - T(1)) / (R(N) - R(1)), T(1) the same command on a
# list of one record, R the records it works through (scale_bench.cpp says why); the goal is
# that the greatest of the four is within 1.3 times the least. The limit's are beside it.
sizes = [1000, 8000, 32767, 65535]
def per_record(name, key):
    one = find(sc, "Scale/%s/1/" % name)
    figures = []
    for n in sizes:
        x = find(sc, "Scale/%s/%d/" % (name, n))
        figures.append((x[key] - one[key]) * 1000 / (x["records"] - one["records"]))
    return figures
for command, name in [("start-up", "startup"), ("Tab", "tab")] + [("zalvor-db " + c, n) for c, n, _, _ in cap_commands]:
    own, limit = per_record(name, "command_ms"), per_record(name, "limit_ms")
    row("%s: µs per record at %s records" % (command, " / ".join(map(str, sizes))), " / ".join("%.2f" % v for v in own),
        "%s (its limit's: %.2f of greatest to least)" % (" / ".join("%.2f" % v for v in limit), max(limit) / min(limit)),
        max(own) / min(own), 1.3)

real = os.path.join(out, "real_rss.json")
if os.path.exists(real):
    r = json.load(open(real))
    if r.get("full_kb") and r.get("one_kb"):
        extra.append("the real program in tmux at its first frame: %.2f MB with 32767 records, %.2f MB with one record"
                     % (int(r["full_kb"]) * 1024 / 1e6, int(r["one_kb"]) * 1024 / 1e6))

machine = dict(line.rstrip("\n").split("=", 1) for line in open(os.path.join(out, "machine.txt")))

md = []
md.append("| Figure | Measured | Limit | Ratio | Goal | Met | Peak memory |")
md.append("| --- | --- | --- | --- | --- | --- | --- |")
for r in rows:
    md.append("| %s | %s | %s | %s | %s | %s | %s |" % r)
md.append("")
md.append("| Key | 30 entries | 32767 entries | Growth | Bytes sent, 30 | Bytes sent, 32767 |")
md.append("| --- | --- | --- | --- | --- | --- |")
for name, a, b, g, fa, fb in key_rows:
    md.append("| %s | %.1f µs | %.1f µs | %.2f× | %.0f | %.0f |" % (name, a, b, g, fa, fb))
md.append("")
for x in extra:
    md.append("- " + x)
md.append("")
md.append("Peak memory: the real zalvor-db run alone, its ru_maxrss by getrusage (GNU time's wait4) when it has ended, "
          "median of three; "
          "the phone books' import of their own export: %s."
          % ", ".join("%s %s" % (f, peak("import " + f)) for f in ["syncterm", "qodem", "minicom", "icyterm"]))
md.append("")
md.append("Machine: %s CPUs (nproc), %s, %s memory; Linux %s; %s. Every time is the median of %s interleaved rounds; "
          "load average (1, 5, 15 minutes) at the start %s, at the end %s."
          % (machine["nproc"], machine["cpu"], machine["memory"], machine["kernel"], machine["compiler"], machine["rounds"],
             machine["load_start"], machine["load"]))
text = "\n".join(md) + "\n"
open(os.path.join(out, "summary.md"), "w").write(text)
print(text)
missed = [r for r in rows if r[5] == "**no**"]
for r in missed:
    print("perf: goal missed: %s: ratio %s, goal %s" % (r[0].strip(), r[3], r[4]), file=sys.stderr)
for m in memory_missed:
    print("perf: memory goal missed: " + m, file=sys.stderr)
sys.exit(1 if missed or memory_missed else 0)
PY
