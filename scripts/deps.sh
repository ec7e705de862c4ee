#!/usr/bin/env bash
# Installs the Debian packages that are missing, one name a line in the lists below ("#" starts a
# comment):
#   scripts/deps.d/*.txt       what the build and the three programs need (the run command);
#   scripts/deps-test.d/*.txt  what only the tests and benchmarks need (with --tests).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here"/deps.d/*.txt)
if [ "${1:-}" = "--tests" ]; then
  lists+=("$here"/deps-test.d/*.txt)
fi
mapfile -t wanted < <(cat "${lists[@]}" | sed 's/#.*//' | awk 'NF {print $1}' | sort -u)
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all ${#wanted[@]} packages present"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "deps: missing packages; run:"
  echo "sudo apt-get install -y ${missing[*]}"
  exit 1
fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
