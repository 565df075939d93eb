#!/usr/bin/env bash
# The CPU of the whole jukebox while it plays, against decoding the same music alone.
#
#   bench/playing/playing_cpu.sh [BUILD]     (BUILD defaults to build/; ROUNDS=3 by default)
#
# Starts the real program under a private Xvfb with the null sound output and a library of
# two songs (60 s and 40 s), clicks the first, queues the second with auto-fading on
# (Fading_Start 10, Fading_Length 10), and counts the process's CPU time (user + system,
# every thread) over the 60 s of the first song and the cross-fade into the second. The
# reference is `mpg123 -t` decoding both whole files (100 s of music) in the same round, scaled
# to the same 60 s of music. Each round starts the program afresh; the program's share of one
# core, the window thread's part of it and "ratio R" (the program's CPU over the reference's)
# are printed for each round and as the median of the rounds, with the machine's load average:
# CPU time on a shared machine grows with what else runs on it.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/bench/bench_songs" "$work/music"
mkdir -p "$work/home"
printf ' 1 \r\n(S) %s\r\n' "$work/music" >"$work/home/dirs.dat"
cat >"$work/home/Reduduz.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\software\Zazozazi\Reduduz]
"Version"="1.0"
"Fading"=dword:00000001
"Fading_Start"=dword:0000000a
"Fading_Length"=dword:0000000a
"InFading_Length"=dword:00000005
"OutFading_Length"=dword:00000005
"Cancel"=dword:00000000
"Extended-Mode"=dword:00000000
"Config-Password"=dword:00000000
"Config-Passstring"=""
REG
# RESUME=1 measures the program keeping its resume state as it plays.
printf '"Resume"=dword:%08x\n' "${RESUME:-0}" >>"$work/home/Reduduz.reg"
chmod 600 "$work/home/Reduduz.reg"

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

rounds=${ROUNDS:-3}
results=$work/results
: >"$results"
measure_round() {
  local display=":$((100 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  DISPLAY=$display REDUDUZ_HOME=$work/home REDUDUZ_AUDIO=null XDG_RUNTIME_DIR=$work \
    "$build/app/reduduz" >"$work/app.log" 2>&1 &
  app=$!
  sleep 4
  # Line 0 plays "Bench A - Long Song" at once; line 1 queues "Bench B - Second Song".
  DISPLAY=$display xdotool mousemove 60 257 click 1
  sleep 1
  DISPLAY=$display xdotool mousemove 60 284 click 1
  sleep 1
  local start window_start end window_end start_time end_time reference
  start=$(cpu_ticks "$app")
  window_start=$(cpu_ticks "$app/task/$app")
  start_time=$(date +%s.%N)
  sleep 58
  end=$(cpu_ticks "$app")
  window_end=$(cpu_ticks "$app/task/$app")
  end_time=$(date +%s.%N)
  kill "$app" "$xvfb"
  wait "$app" "$xvfb" 2>/dev/null || true
  app= xvfb=

  TIMEFORMAT='%U %S'
  reference=$( { time mpg123 -q -t "$work/music/a.mp3" "$work/music/b.mp3" ; } 2>&1 | tail -1)
  # mpg123 decoded 100 s of music; the program played the wall time of the measurement.
  awk -v ticks="$((end - start))" -v window="$((window_end - window_start))" -v hz="$ticks_per_second" \
      -v t0="$start_time" -v t1="$end_time" -v ref="$reference" 'BEGIN {
    ours = ticks / hz; wall = t1 - t0
    split(ref, r, " "); decode = (r[1] + r[2]) * wall / 100
    if (decode <= 0) decode = 0.001  # below the resolution of the clock
    printf "%.3f %.3f %.2f\n", 100 * ours / wall, 100 * window / hz / wall, ours / decode
  }' >>"$results"
}

for round in $(seq "$rounds"); do
  load=$(cut -d ' ' -f 1-3 /proc/loadavg)
  measure_round
  read -r percent window ratio < <(tail -1 "$results")
  echo "round $round: program ${percent}% of one core (window thread ${window}%), ratio $ratio to mpg123 -t (load average before: $load)"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "median of $rounds rounds: program $(cut -d ' ' -f 1 "$results" | median)% of one core while playing" \
     "(window thread $(cut -d ' ' -f 2 "$results" | median)%); load average now $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "ratio $(cut -d ' ' -f 3 "$results" | median)"
