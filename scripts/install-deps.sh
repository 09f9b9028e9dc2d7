#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (scripts/deps.list) when any
# is missing. CMake runs it at configure time, so the README's two commands and CI set up a
# fresh machine by themselves. Exit 0 when everything is present (or was installed), 1 with
# the missing packages named on standard error otherwise.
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
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: missing Debian packages: ${missing[*]} (install them, or run this script as root)" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null || true
if ! apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "install-deps: apt-get could not install: ${missing[*]}" >&2
  exit 1
fi
