#!/usr/bin/env bash
# The long random walk: 100 000 keys (or the count given) over the sample list and over a list
# of 32767 BBSes, in the given build folder (build by default; a sanitizer build works too).
#   scripts/long-walk.sh [BUILD] [KEYS] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" -j"$(nproc)" --target hardening_tests sample_list
ZALVOR_BUILD="$PWD/$build" ZALVOR_WALK_KEYS="${2:-100000}" ZALVOR_WALK_SEED="${3:-1996}" \
  "$build/hardening_tests" --gtest_filter='RandomWalkTest.*'
