#!/usr/bin/env bash
# Installs the Debian packages of scripts/deps.list that are missing, where it runs as root
# with apt-get (CMake runs it at configure time, so the README's two commands and CI set up a
# fresh machine by themselves). Exit 0 when everything is present or was installed. Without
# root it installs nothing: it names the missing packages on standard error and exits 1, and
# the configure goes on without them (only the programs' own libraries stop it; a test whose
# tool is missing reports itself skipped).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
list="${1:-$here/deps.list}"

wanted=()
while read -r pkg _; do
  case "$pkg" in ''|'#'*) continue ;; esac
  wanted+=("$pkg")
done <"$list"

missing=()
for pkg in "${wanted[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
  # A package whose triggers are still being run by another apt is installed all the same.
  case "$status" in
    "install ok installed" | "install ok triggers-pending" | "install ok triggers-awaited") ;;
    *) missing+=("$pkg") ;;
  esac
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: not installed (needs root): ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Another apt at work (a build beside this one) is waited for, not taken for a failure.
apt=(apt-get -o DPkg::Lock::Timeout=300)
"${apt[@]}" update -qq >/dev/null || true
if ! "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "install-deps: apt-get could not install: ${missing[*]}" >&2
  exit 1
fi
