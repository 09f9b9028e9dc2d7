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
# Without --workers, a long run (--long, --seconds over 60, or --runs) chooses them itself:
# every target runs alone for a probe (--probe SECONDS, 20 by default; all at once, so under
# the load the run will meet), and each gets the workers that its speed needs to reach the goal
# (--runs, else 10^7 executions) within the time with a margin of a half, as many as the
# machine's cores allow (--cores N, nproc by default): when they do not suffice, each keeps
# one and the rest go where they are needed most. The chosen counts are printed first.
# ZALVOR_WERROR=ON in the environment builds them with warnings as errors (as CI does).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
only=""
runs=""
workers_spec=""
timed=""
probe=20
cores="$(nproc)"
while [ $# -gt 0 ]; do
  case "$1" in
    --long) seconds="${2:-3600}"; timed=1; [ $# -gt 1 ] && shift ;;
    --seconds) seconds="$2"; timed=1; shift ;;
    --only) only="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --workers) workers_spec="$2"; shift ;;
    --probe) probe="$2"; shift ;;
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

# Workers chosen by the targets' speeds: a probe of each, then the counts the goal needs.
if [ -z "$workers_spec" ] && { [ -n "$runs" ] || { [ -n "$timed" ] && [ "$seconds" -gt 60 ]; }; }; then
  goal="${runs:-10000000}"
  probe_pids=()
  for t in "${targets[@]}"; do
    corpus="$build/corpus/${t%_fuzz}"
    mkdir -p "$corpus" "$build/probe/$t"
    cp -n fuzz/corpus/"${t%_fuzz}"/* "$corpus"/ 2>/dev/null || true
    rm -f "$build/$t".*.log
    dict_of "$t"
    "$PWD/$build/$t" -max_total_time="$probe" -max_len="$(max_len "$t")" "${dict_args[@]}" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$PWD/$build/probe/$t/" "$PWD/$corpus" >"$build/$t.1.log" 2>&1 &
    probe_pids+=("$!")
  done
  for pid in "${probe_pids[@]}"; do wait "$pid" || true; done
  rates=""
  for t in "${targets[@]}"; do rates+="$t $(executions_of "$t")"$'\n'; done
  # need = goal * 1.5 / (rate * time), at least 1; when the cores do not suffice, each target
  # keeps 1 and the rest of the cores are dealt one by one to the one furthest from its need.
  workers_spec="$(printf '%s' "$rates" | awk -v goal="$goal" -v probe="$probe" -v time="${timed:+$seconds}" \
      -v cores="$cores" '
    NF == 2 {
      name[++n] = $1
      rate = $2 / probe; if (rate < 1) rate = 1
      t = time != "" ? time : goal / rate
      need[n] = int(goal * 1.5 / (rate * t)) + 1
      if (need[n] < 1) need[n] = 1
      total += need[n]
    }
    END {
      if (total > cores) {
        spare = cores - n
        for (i = 1; i <= n; ++i) got[i] = 1
        while (spare > 0) {
          best = 0
          for (i = 1; i <= n; ++i)
            if (got[i] < need[i] && (best == 0 || need[i] / got[i] > need[best] / got[best])) best = i
          if (best == 0) break
          ++got[best]; --spare
        }
      } else {
        for (i = 1; i <= n; ++i) got[i] = need[i]
      }
      for (i = 1; i <= n; ++i) printf "%s%s=%d", (i > 1 ? "," : ""), name[i], got[i]
    }')"
  echo "fuzz: workers chosen from $cores cores and a ${probe} s probe of each target: ${workers_spec//,/, }"
  printf '%s' "$rates" | while read -r t n; do
    [ -n "$t" ] && echo "fuzz: $t: $((n / probe)) executions a second in the probe"
  done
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
