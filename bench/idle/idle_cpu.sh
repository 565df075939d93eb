#!/usr/bin/env bash
# idle_cpu.sh [SECONDS] - the CPU that the whole jukebox uses while it sits idle.
#
# Runs the real program (build/app/reduduz, or $REDUDUZ_BUILD/app/reduduz) under a private
# Xvfb on a few dozen demo songs, lets the start-up finish, then counts the CPU time of all
# its threads over SECONDS (default 30) with nothing playing: once with the null output
# (REDUDUZ_AUDIO=null) and once through SDL's dummy device driver (the device path with its
# callback). The reference in the same run is the goal of 0.2% of one core: the last line
# is "ratio R", the worse of the two over the goal. Needs Xvfb.
set -euo pipefail

seconds=${1:-30}
build=${REDUDUZ_BUILD:-$(pwd)/build}
app=$build/app/reduduz
[ -x "$app" ] || { echo "no program at $app (set REDUDUZ_BUILD)" >&2; exit 2; }
work=$(mktemp -d)
display=:$((150 + $$ % 100))
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/reduduz-demo" "$work/music" > /dev/null
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
sleep 1

# Nanoseconds on a CPU of every thread of process $1.
cpu_ns() {
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ < "$t" || continue
    total=$((total + ns))
  done
  echo "$total"
}

measure() {  # $1: label; the rest: environment
  local label=$1 home=$work/home-$1
  shift
  mkdir -p "$home"
  printf ' 1 \r\n(R) %s\r\n' "$work/music" > "$home/dirs.dat"
  env DISPLAY="$display" REDUDUZ_HOME="$home" XDG_RUNTIME_DIR="$home" "$@" "$app" > "$home/log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 5  # start-up, first paint
  local before after
  before=$(cpu_ns "$pid")
  sleep "$seconds"
  after=$(cpu_ns "$pid")
  kill "$pid"
  for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
  kill -KILL "$pid" 2>/dev/null && echo "$label: the program did not end on SIGTERM" >&2
  wait "$pid" 2>/dev/null || true
  awk -v ns=$((after - before)) -v s="$seconds" -v l="$label" \
    'BEGIN { printf "%-28s %.3f%% of a core\n", l, ns / 1e9 / s * 100 }' >> "$work/results"
}

measure null REDUDUZ_AUDIO=null
measure sdl-dummy SDL_AUDIODRIVER=dummy
echo "idle for $seconds s, whole program, all threads:"
cat "$work/results"
awk '{ if ($2 + 0 > worst) worst = $2 + 0 } END { printf "ratio %.3f\n", worst / 0.2 }' "$work/results"
