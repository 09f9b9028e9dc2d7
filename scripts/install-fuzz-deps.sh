#!/usr/bin/env bash
# Installs what the fuzz targets need, when it is missing: Debian's clang and the LLVM
# run-time library that carries libFuzzer and the sanitizers. Runs as root (CI does).
set -euo pipefail

have_fuzzer() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe
  probe="$(mktemp -d)"
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/probe.cpp"
  if clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
    rm -rf "$probe"
    return 0
  fi
  rm -rf "$probe"
  return 1
}

if have_fuzzer; then
  echo "install-fuzz-deps: clang with libFuzzer is present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-fuzz-deps: clang with libFuzzer is missing; run this as root to install it" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq clang libclang-rt-14-dev >/dev/null
have_fuzzer || { echo "install-fuzz-deps: clang still cannot link libFuzzer" >&2; exit 1; }
echo "install-fuzz-deps: installed clang and libclang-rt-14-dev"
