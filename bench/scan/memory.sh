#!/usr/bin/env bash
# Peak memory of reduduz-scan over a library of 20,000 songs (goal: under 40 MB).
#   bench/scan/memory.sh [BUILD_DIR] [LIBRARY_DIR]
# The library is built with scan_bench, or reused when LIBRARY_DIR already holds one; without
# LIBRARY_DIR a temporary one is built and removed. Needs /usr/bin/time (Debian package `time`).
set -euo pipefail
build="${1:-$(dirname "$0")/../../build}"
library="${2:-}"
if [ ! -x /usr/bin/time ]; then
  echo "memory.sh: /usr/bin/time is missing (apt-get install time)" >&2
  exit 2
fi
if [ -z "$library" ]; then
  library="$(mktemp -d "${TMPDIR:-/tmp}/reduduz-scan-memory-XXXXXX")"
  trap 'rm -rf "$library"' EXIT
fi
"$build/bench/scan_bench" --make-library "$library" --files 20000
report="$(mktemp)"
/usr/bin/time -v "$build/tools/reduduz-scan" -r "$library" 2>"$report" >/dev/null
grep -v '^\s' "$report" | tail -n 1
kb="$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$report")"
rm -f "$report"
echo "peak memory $((kb / 1024)) MB ($kb kB)"
