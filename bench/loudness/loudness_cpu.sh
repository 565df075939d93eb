#!/usr/bin/env bash
# loudness_cpu.sh - the even-loudness measuring against references in the same run.
#
# (a) The meter against loudgain (Debian's loudgain, on the same libebur128; a test tool only)
#     on the same 50 songs of 3.5 minutes: CPU per song, ours over loudgain's. loudgain also
#     finds the true peak, which we do not need (our gain is limited by the sample peak the
#     mixer scales). Each side runs three times; the lowest counts.
# (b) A song playing through the real threaded path (decode thread, mixer, null output) for
#     30 s, alone and while the measuring thread works through a library of 2,000 songs (hard
#     links to a few songs, so the disk holds little): the CPU of every thread but the
#     measuring one, with over without measuring; the measuring thread's CPU is shown apart.
#     The played position must keep up with the clock: its lag behind the clock may vary by one
#     output period (43 ms), as the position moves by periods; more is an underrun. Five runs
#     each, taken in turns; the lowest CPU counts (a single run of 30 s varies by up to 25% here).
# The last lines are "ratio meter R" (target <= 1.0) and "ratio playing R" (target <= 1.10).
set -euo pipefail

build=${REDUDUZ_BUILD:-$(pwd)/build}
bench="$build/bench/loudness_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/songs" "$work/library" "$work/play"
"$bench" --make "$work/songs" 50 210 5
"$bench" --make "$work/library" 2000 200 4
"$bench" --make "$work/play" 1 60 1

lowest() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN { print (a < b ? a : b) }'; }

ours= theirs=
for _ in 1 2 3; do
  ours=$(lowest "$("$bench" --measure "$work"/songs/*.mp3)" "$ours")
  cpu=$( { TIMEFORMAT='%U %S'; time loudgain -q -s s "$work"/songs/*.mp3 >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }')
  theirs=$(lowest "$cpu" "$theirs")
done
meter=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "meter: %.3f s CPU per song, loudgain %.3f s\n", a / 50, b / 50 }'

alone= together= measuring= measured= worstLag=0
for _ in 1 2 3 4 5; do
  read -r cpu _ _ lag < <("$bench" --play "$work/play/song0000.mp3" 30)
  alone=$(lowest "$cpu" "$alone")
  worstLag=$(awk -v a="$lag" -v b="$worstLag" 'BEGIN { print (a > b ? a : b) }')
  read -r cpu thread songs lag < <("$bench" --play "$work/play/song0000.mp3" 30 "$work/library")
  if [ -z "$together" ] || awk -v a="$cpu" -v b="$together" 'BEGIN { exit !(a < b) }'; then
    together=$cpu measuring=$thread measured=$songs
  fi
  worstLag=$(awk -v a="$lag" -v b="$worstLag" 'BEGIN { print (a > b ? a : b) }')
done
playing=$(awk -v a="$together" -v b="$alone" 'BEGIN { printf "%.3f", a / b }')
echo "playing 30 s: sound layer $alone s CPU alone, $together s while measuring" \
     "(measuring thread $measuring s, $measured songs); lag behind the clock varied by at most" \
     "$worstLag s (one output period is 0.043 s)"
echo "ratio meter $meter"
echo "ratio playing $playing"
