#!/usr/bin/env bash
# The CPU of the whole jukebox while it plays, against decoding the same music alone.
#
#   bench/playing/playing_cpu.sh [BUILD]     (BUILD defaults to build/)
#
# Starts the real program under a private Xvfb with the null sound output and a library of
# two songs (60 s and 40 s), clicks the first, queues the second with auto-fading on
# (Fading_Start 10, Fading_Length 10), and counts the process's CPU time (user + system,
# every thread) over the 60 s of the first song and the cross-fade into the second. The
# reference is `mpg123 -t` decoding both whole files (100 s of music) in the same run, scaled
# to the same 60 s of music. Prints the program's share of one core and "ratio R", the
# program's CPU over the reference's.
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
chmod 600 "$work/home/Reduduz.reg"

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

display=":$((100 + RANDOM % 100))"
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
start=$(cpu_ticks "$app")
start_time=$(date +%s.%N)
sleep 58
end=$(cpu_ticks "$app")
end_time=$(date +%s.%N)
kill "$app"
wait "$app" 2>/dev/null || true

TIMEFORMAT='%U %S'
reference=$( { time mpg123 -q -t "$work/music/a.mp3" "$work/music/b.mp3" ; } 2>&1 | tail -1)
# mpg123 decoded 100 s of music; the program played the wall time of the measurement.
awk -v ticks="$((end - start))" -v hz="$ticks_per_second" -v t0="$start_time" -v t1="$end_time" \
    -v ref="$reference" 'BEGIN {
  ours = ticks / hz; wall = t1 - t0
  split(ref, r, " "); decode = (r[1] + r[2]) * wall / 100
  printf "program: %.2f s CPU over %.1f s of playing = %.2f%% of one core\n", ours, wall, 100 * ours / wall
  printf "mpg123 -t: %.3f s CPU for the same %.1f s of music\n", decode, wall
  printf "ratio %.2f\n", ours / decode
}'
