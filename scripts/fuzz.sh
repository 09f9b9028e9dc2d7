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
# ZALVOR_WERROR=ON in the environment builds them with warnings as errors (as CI does).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --long) seconds="${2:-3600}"; [ $# -gt 1 ] && shift ;;
    --seconds) seconds="$2"; shift ;;
    --only) only="$2"; shift ;;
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
    *) echo 256 ;;
  esac
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/${t%_fuzz}"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  cp -n fuzz/corpus/"${t%_fuzz}"/* "$corpus"/ 2>/dev/null || true
  # Absolute paths: the targets that write files work in a folder of their own.
  "$PWD/$build/$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$PWD/$findings/" "$PWD/$corpus" >"$build/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
passed_targets=0
failed_targets=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  rc=0
  wait "${pids[$i]}" || rc=$?
  runs="$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' | tail -1)"
  found="$(find "$build/findings/$t" -type f | wc -l)"
  echo "fuzz: $t: ${runs:-0} executions in ${seconds}s, $found failing inputs (exit $rc)"
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    failed_targets=$((failed_targets + 1))
    tail -40 "$build/$t.log" >&2
  else
    passed_targets=$((passed_targets + 1))
  fi
done
echo "fuzz: $passed_targets passed, $failed_targets failed"
exit "$failed"
