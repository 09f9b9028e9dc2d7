#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them: a short run (60 seconds each, all
# targets at once) by default, or a long run with --long [SECONDS] (an hour each by default).
# The seeds in fuzz/corpus/<target> start each run; what the fuzzer finds on the way is kept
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
# ZALVOR_WERROR=ON in the environment builds them with warnings as errors (as CI does).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
only=""
runs=""
workers_spec="1"
timed=""
while [ $# -gt 0 ]; do
  case "$1" in
    --long) seconds="${2:-3600}"; timed=1; [ $# -gt 1 ] && shift ;;
    --seconds) seconds="$2"; timed=1; shift ;;
    --only) only="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --workers) workers_spec="$2"; shift ;;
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
  for i in $(seq 1 "$w"); do
    "$PWD/$build/$t" "${limits[@]}" "${per_worker[@]}" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 \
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
  total=0
  for log in "$build/$t".*.log; do
    n="$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
    total=$((total + ${n:-0}))
  done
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
