#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them: a short run (60 seconds each, all
# targets at once) by default, or a long run with --long [SECONDS] (an hour each by default).
# The seeds in fuzz/corpus/<target> start each run, with fuzz/<target>.dict as the
# dictionary where there is one; what the fuzzer finds on the way is kept
# in build-fuzz/corpus/<target>, and any input that fails lands in build-fuzz/findings/<target>.
# Ends non-zero when a target found a failing input. A summary line per target tells the
# executions and the findings.
#
#   scripts/fuzz.sh                 # the short run (CI)
#   scripts/fuzz.sh --long 7200     # two hours per target
#   scripts/fuzz.sh --only db_fuzz  # one target
#   scripts/fuzz.sh --runs 10000000 --workers db_fuzz=2,config_fuzz=3
#                                   # each target until it has run 10^7 inputs in all, the two
#                                   # slowest with several workers on one corpus
# --workers N gives every target N workers; TARGET=N[,TARGET=N] gives those targets theirs.
# Without --workers, a long run (--long, --seconds over 60, or --runs) deals the machine's
# cores (--cores N, nproc by default) itself, in slices (--slice SECONDS, 300 by default):
# the first (--probe SECONDS, 60 by default) runs one worker of each target; after each
# slice the workers' counts say how fast each target goes now, under the machine's load and
# with the corpus it has grown, and the next slice gives each target the workers it needs to
# meet the goal (--runs, else 10^7 executions) in the time left, with a fifth to spare (when
# the cores do not suffice for all, as many targets as they suffice for). A line after each
# slice tells the counts so far and the workers of each target.
# ZALVOR_WERROR=ON in the environment builds them with warnings as errors (as CI does).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
only=""
runs=""
workers_spec=""
timed=""
probe=60
slice=300
cores="$(nproc)"
while [ $# -gt 0 ]; do
  case "$1" in
    --long) seconds="${2:-3600}"; timed=1; [ $# -gt 1 ] && shift ;;
    --seconds) seconds="$2"; timed=1; shift ;;
    --only) only="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --workers) workers_spec="$2"; shift ;;
    --probe) probe="$2"; shift ;;
    --slice) slice="$2"; shift ;;
    --cores) cores="$2"; shift ;;
    *) echo "fuzz.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

scripts/install-fuzz-deps.sh
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DZALVOR_FUZZ=ON -DZALVOR_TESTS=OFF -DZALVOR_WERROR="${ZALVOR_WERROR:-OFF}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for src in fuzz/*_fuzz.cpp; do
  name="$(basename "$src" .cpp)"
  if [ -z "$only" ] || [ "$only" = "$name" ]; then targets+=("$name"); fi
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# The longest input worth trying, per target.
max_len() {
  case "$1" in
    db_fuzz) echo 12000 ;;
    config_fuzz) echo 320 ;;
    source_fuzz) echo 8192 ;;
    key_decoder_fuzz) echo 1024 ;;
    phonebook_fuzz) echo 8192 ;;
    icyterm_reader_fuzz) echo 8192 ;;
    import_json_fuzz | import_csv_fuzz) echo 8192 ;;
    nodelist_fuzz|nodediff_fuzz) echo 8192 ;;
    *) echo 256 ;;
  esac
}

# The target's dictionary of tokens worth inserting (fuzz/<target>.dict), where it has one,
# as the fuzzer's argument in dict_args.
dict_of() {
  dict_args=()
  if [ -e "fuzz/${1%_fuzz}.dict" ]; then dict_args=(-dict="$PWD/fuzz/${1%_fuzz}.dict"); fi
}

# How many workers a target gets.
workers_of() {
  local n=1 item
  case "$workers_spec" in
    *=*) IFS=, read -ra items <<<"$workers_spec"
         for item in "${items[@]}"; do [ "${item%%=*}" = "$1" ] && n="${item#*=}"; done ;;
    *) n="$workers_spec" ;;
  esac
  echo "$n"
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The executions a target's logs report, all workers together.
executions_of() {
  local total=0 log n
  for log in "$build/$1".*.log; do
    [ -e "$log" ] || continue
    n="$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
    total=$((total + ${n:-0}))
  done
  echo "$total"
}

# The executions of one worker's log: those it ran less the corpus it read at its start
# (a worker of a later slice reads the corpus again; that is no new input tried).
worker_executions() {
  local all inited
  all="$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$1" | grep -o '[0-9]*$' | tail -1)"
  inited="$(grep -a -o '^#[0-9]*[[:space:]]*INITED' "$1" | grep -o '[0-9]*' | head -1)"
  all=${all:-0}
  inited=${inited:-0}
  [ "$all" -gt "$inited" ] && echo $((all - inited)) || echo 0
}

# One worker of target $1: number $2, for $3 seconds, its log $4; its pid in worker_pid.
start_worker() {
  local t="$1" corpus="$build/corpus/${1%_fuzz}" findings="$build/findings/$1"
  mkdir -p "$corpus" "$findings"
  cp -n fuzz/corpus/"${t%_fuzz}"/* "$corpus"/ 2>/dev/null || true
  dict_of "$t"
  # The workers share the corpus folder, and each takes up what the others add to it.
  # Absolute paths: the targets that write files work in a folder of their own.
  "$PWD/$build/$t" -max_total_time="$3" -max_len="$(max_len "$t")" "${dict_args[@]}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$PWD/$findings/" "$PWD/$corpus" \
    >"$4" 2>&1 &
  worker_pid=$!
}

# A long run without --workers spends the machine where the goal is not yet met, slice by
# slice (see the top). A target that has met the goal goes on only on cores that no target
# below it needs (a run of --runs alone ends when all have met it); one with a finding stops.
if [ -z "$workers_spec" ] && { [ -n "$runs" ] || { [ -n "$timed" ] && [ "$seconds" -gt 60 ]; }; }; then
  goal="${runs:-10000000}"
  declare -A done_of rate_of got_of found_of
  for t in "${targets[@]}"; do
    done_of[$t]=0; rate_of[$t]=0; got_of[$t]=1; found_of[$t]=0
    rm -f "$build/$t".*.log
    rm -rf "$build/slices/$t"
    mkdir -p "$build/slices/$t"
  done
  elapsed=0
  slice_no=0
  untimed=""
  [ -z "$timed" ] && untimed=1
  while [ -n "$untimed" ] || [ "$elapsed" -lt "$seconds" ]; do
    slice_no=$((slice_no + 1))
    if [ "$slice_no" -eq 1 ]; then length=$probe; else length=$slice; fi
    [ -z "$untimed" ] && [ $((seconds - elapsed)) -lt "$length" ] && length=$((seconds - elapsed))
    pids=()
    for t in "${targets[@]}"; do
      for i in $(seq 1 "${got_of[$t]}"); do
        start_worker "$t" "$i" "$length" "$build/slices/$t/$slice_no.$i.log"
        pids+=("$worker_pid")
      done
    done
    for pid in "${pids[@]}"; do wait "$pid" || true; done
    elapsed=$((elapsed + length))
    line=""
    for t in "${targets[@]}"; do
      n=0
      for log in "$build/slices/$t/$slice_no".*.log; do
        [ -e "$log" ] || continue
        n=$((n + $(worker_executions "$log")))
      done
      done_of[$t]=$((done_of[$t] + n))
      [ "${got_of[$t]}" -gt 0 ] && rate_of[$t]=$((n / (length * got_of[$t]) + 1))
      found_of[$t]="$(find "$build/findings/$t" -type f | wc -l)"
      line+=" $t ${done_of[$t]} (${got_of[$t]} x ${rate_of[$t]}/s)"
    done
    echo "fuzz: $((elapsed / 60)) min $((elapsed % 60)) s${untimed:+ so far}${timed:+ of $((seconds / 60)) min}:$line"
    [ -z "$untimed" ] && [ "$elapsed" -ge "$seconds" ] && break
    # The next slice's workers: the workers a target needs (what is left of its goal, a fifth
    # more, over one worker's rate and the time left; without a time, the time all would take
    # on all the cores). When the cores do not suffice, each below the goal keeps one, the
    # smallest needs are met whole while the cores last (so that as many targets as can meet
    # the goal do), and what is left goes one by one to the one furthest from its need; spare
    # cores go one each to the targets that met the goal (in a timed run), then to those below.
    plan="$(for t in "${targets[@]}"; do
      echo "$t ${done_of[$t]} ${rate_of[$t]} ${found_of[$t]}"
    done | awk -v goal="$goal" -v left="${untimed:-$((seconds - elapsed))}" -v untimed="$untimed" \
        -v cores="$cores" '
      {
        name[++n] = $1; need[n] = 0; got[n] = 0; done_[n] = $2; rate[n] = $3
        if ($4 > 0) { dead[$1] = 1; next }
        if ($2 >= goal) { met[n] = !untimed; next }
        work += (goal - $2) / $3
      }
      END {
        if (untimed) left = work / cores
        if (left < 1) left = 1
        for (i = 1; i <= n; ++i)
          if (done_[i] < goal && !met[i] && rate[i] > 0 && !(name[i] in dead)) {
            need[i] = int((goal - done_[i]) * 1.2 / (rate[i] * left)) + 1
            below += 1; wanted += need[i]
          }
        spare = cores
        if (wanted > cores) {
          for (i = 1; i <= n; ++i) if (need[i] > 0 && spare > 0) { got[i] = 1; --spare }
          # As many as can meet the goal do: the smallest needs met whole first.
          for (;;) {
            best = 0
            for (i = 1; i <= n; ++i)
              if (need[i] > got[i] && !tried[i] && (best == 0 || need[i] < need[best])) best = i
            if (best == 0) break
            tried[best] = 1
            if (need[best] - got[best] <= spare) { spare -= need[best] - got[best]; got[best] = need[best] }
          }
          while (spare > 0) {
            best = 0
            for (i = 1; i <= n; ++i)
              if (need[i] > got[i] && (best == 0 || need[i] / got[i] > need[best] / got[best])) best = i
            if (best == 0) break
            ++got[best]; --spare
          }
        } else {
          for (i = 1; i <= n; ++i) { got[i] = need[i]; spare -= need[i] }
          for (i = 1; i <= n && spare > 0; ++i) if (met[i]) { got[i] = 1; --spare }
          while (spare > 0 && below > 0)
            for (i = 1; i <= n && spare > 0; ++i) if (need[i] > 0) { ++got[i]; --spare }
        }
        for (i = 1; i <= n; ++i) print name[i], got[i]
      }')"
    while read -r t w; do got_of[$t]=$w; done <<<"$plan"
    if [ -n "$untimed" ]; then
      busy=0
      for t in "${targets[@]}"; do busy=$((busy + got_of[$t])); done
      [ "$busy" -eq 0 ] && break
    fi
  done
  for t in "${targets[@]}"; do
    found="$(find "$build/findings/$t" -type f | wc -l)"
    reached=no
    [ "${done_of[$t]}" -ge "$goal" ] && reached=yes
    echo "fuzz: $t: ${done_of[$t]} executions in ${elapsed}s, goal of $goal $reached, $found failing inputs"
    if [ "$found" -ne 0 ]; then
      failed_any=1
      for log in "$build/slices/$t"/*.log; do grep -a -l -q 'ERROR\|deadly signal\|Test unit written' "$log" && tail -40 "$log" >&2; done
    fi
  done
  exit "${failed_any:-0}"
fi

[ -n "$workers_spec" ] || workers_spec=1
# A run count alone (no --seconds or --long) runs without a time limit.
limits=()
if [ -n "$runs" ]; then
  [ -n "$timed" ] && limits+=(-max_total_time="$seconds")
else
  limits+=(-max_total_time="$seconds")
fi
pids=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/${t%_fuzz}"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  rm -f "$build/$t".*.log
  cp -n fuzz/corpus/"${t%_fuzz}"/* "$corpus"/ 2>/dev/null || true
  w="$(workers_of "$t")"
  per_worker=()
  [ -n "$runs" ] && per_worker=(-runs=$(((runs + w - 1) / w)))
  # The workers share the corpus folder, and each takes up what the others add to it.
  # Absolute paths: the targets that write files work in a folder of their own.
  dict_of "$t"
  for i in $(seq 1 "$w"); do
    "$PWD/$build/$t" "${limits[@]}" "${per_worker[@]}" -max_len="$(max_len "$t")" "${dict_args[@]}" -timeout=10 \
      -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$PWD/$findings/" "$PWD/$corpus" >"$build/$t.$i.log" 2>&1 &
    pids+=("$t:$!")
  done
done

failed=0
passed_targets=0
failed_targets=0
declare -A rc_of
for entry in "${pids[@]}"; do
  t="${entry%%:*}"
  rc=0
  wait "${entry#*:}" || rc=$?
  [ "$rc" -ne 0 ] && rc_of[$t]=$rc
done
for t in "${targets[@]}"; do
  rc="${rc_of[$t]:-0}"
  total="$(executions_of "$t")"
  found="$(find "$build/findings/$t" -type f | wc -l)"
  label=""
  if [ -z "$runs" ] || [ -n "$timed" ]; then label="${seconds}s"; fi
  w="$(workers_of "$t")"
  if [ "$w" -gt 1 ]; then label="${label:+$label, }$w workers"; fi
  echo "fuzz: $t: $total executions${label:+ in $label}, $found failing inputs (exit $rc)"
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    failed_targets=$((failed_targets + 1))
    for log in "$build/$t".*.log; do tail -40 "$log" >&2; done
  else
    passed_targets=$((passed_targets + 1))
  fi
done
echo "fuzz: $passed_targets passed, $failed_targets failed"
exit "$failed"
