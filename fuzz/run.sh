#!/usr/bin/env bash
# Runs the fuzz targets of a sanitizer build, each on a copy of its seed corpus.
#
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]     every target when none is named
#
# The targets must be built (cmake --build BUILD_DIR --target fuzz_targets). Inputs that find
# something new stay in BUILD_DIR/fuzz/corpus/TARGET for the next run; the seeds in fuzz/corpus
# are never written. A finding (a crash, a sanitizer report, a failed check, a leak, an input
# that takes over 10 s) fails the run and leaves its input in BUILD_DIR/fuzz/findings/TARGET/,
# which the target replays when given it as its argument. REDUDUZ_FUZZ_JOBS targets run at a
# time (2 by default).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
seconds=$2
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in "$here"/corpus/*/; do
    targets+=("$(basename "$seeds")")
  done
fi
jobs=${REDUDUZ_FUZZ_JOBS:-2}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

# Runs one target; its output goes to a log beside its findings.
run_target() {
  local name=$1
  local program="$build/fuzz/$name" seeds="$here/corpus/$name"
  local corpus="$build/fuzz/corpus/$name" findings="$build/fuzz/findings/$name"
  if [ ! -x "$program" ] || [ ! -d "$seeds" ]; then
    echo "fuzz: $name is not built in $build, or has no seeds in $seeds" >&2
    return 1
  fi
  mkdir -p "$corpus" "$findings"
  cp -p "$seeds"/* "$corpus"/
  if "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$corpus" >"$findings/log" 2>&1; then
    echo "fuzz: $name ran ${seconds}s: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$findings/log" | grep -o '[0-9]*$') inputs, nothing found"
  else
    echo "fuzz: $name FOUND A FAULT; its input and log are in $findings/" >&2
    grep -E -m 12 -A 12 'ERROR: |FINDING: |runtime error: |ALARM: |SUMMARY: ' "$findings/log" >&2 || tail -n 30 "$findings/log" >&2
    return 1
  fi
}

# Each target that finds something leaves its name here.
failures=$(mktemp -d)
trap 'rm -rf "$failures"' EXIT
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  { run_target "$name" || touch "$failures/$name"; } &
done
wait
if [ -n "$(ls -A "$failures")" ]; then
  echo "fuzz: findings in $(ls "$failures" | tr '\n' ' ')(inputs in $build/fuzz/findings/)" >&2
  exit 1
fi
