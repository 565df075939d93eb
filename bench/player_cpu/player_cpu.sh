#!/usr/bin/env bash
# player_cpu.sh - the CPU of one song playing through the sound layer against a reference
# player daemon playing the same file in the same run.
#
# Ours: build/bench/play_song_bench plays the song in real time through the real threaded
# path (decode thread with libmpg123, libsoxr to 48 kHz where the song has another rate,
# the mixer, the null output's real-time thread). The reference: Debian's mpd (installed for
# this benchmark only) playing the same file to its null output, which also keeps real
# time. Both play 60-second songs from start to end - MP3 at 44.1 kHz and at 48 kHz, FLAC and
# AAC (M4A) at 44.1 kHz, decoded by FFmpeg on our side; REDUDUZ_SONGS may name fewer (mpd
# decodes far ahead, so only whole songs compare); CPU is the time on a processor of all
# threads of the process. Each side plays each song three times, the two taking turns, and
# the lowest of each side counts. The last line is "ratio R": our CPU over mpd's, for the
# worst of the songs. Needs mpd and python3.
set -euo pipefail

# The reference player is installed here, for this benchmark only, never by the jukebox's own
# install script.
if ! command -v mpd >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mpd >&2
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo -n env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mpd >&2
  else
    echo "This benchmark compares with Debian's mpd: sudo apt-get install mpd" >&2
    exit 1
  fi
fi

seconds=60
build=${REDUDUZ_BUILD:-$(pwd)/build}
work=$(mktemp -d)
mpd_pid=
cleanup() {
  [ -n "$mpd_pid" ] && kill "$mpd_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/music" "$work/mpd"
"$build/bench/play_song_bench" --make "$work/music"

cat > "$work/mpd/mpd.conf" <<CONF
music_directory "$work/music"
db_file "$work/mpd/db"
log_file "$work/mpd/log"
bind_to_address "$work/mpd/socket"
audio_output {
    type "null"
    name "null"
    sync "yes"
}
CONF

cpu_of() {  # seconds on a processor of every thread of process $1
  local total=0 t ns
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ < "$t" || continue
    total=$((total + ns))
  done
  awk -v ns="$total" 'BEGIN { printf "%.6f", ns / 1e9 }'
}

# One mpd for the whole run, so its start-up does not count; sends commands to it.
mpd --no-daemon "$work/mpd/mpd.conf" > "$work/mpd/out" 2>&1 &
mpd_pid=$!
mpc() {
  python3 - "$work/mpd/socket" "$@" <<'PY'
import socket, sys, time
for _ in range(100):
    try:
        s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); break
    except OSError:
        time.sleep(0.1)
f = s.makefile('rw')
f.readline()
for command in sys.argv[2:]:
    f.write(command + '\n'); f.flush()
    while True:
        line = f.readline()
        if not line or line.startswith('OK') or line.startswith('ACK'):
            if line.startswith('ACK'):
                sys.exit(line)
            break
PY
}
mpc "update"
sleep 2

ours_once() {  # $1: file
  "$build/bench/play_song_bench" "$1" "$((seconds + 1))" | awk '{ print $1 }'
}

mpd_once() {  # $1: file name in the music folder
  mpc "clear" "add $1"
  local before after
  before=$(cpu_of "$mpd_pid")
  mpc "play"
  sleep "$((seconds + 1))"
  after=$(cpu_of "$mpd_pid")
  mpc "stop"
  awk -v a="$after" -v b="$before" 'BEGIN { printf "%.6f", a - b }'
}

lower() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN { print (a < b ? a : b) }'; }

worst=0
for song in ${REDUDUZ_SONGS:-song44.mp3 song48.mp3 song44.flac song44.m4a}; do
  ours= theirs=
  for _ in 1 2 3; do  # turns alternate, so a slower spell of the machine falls on both sides
    ours=$(lower "$(ours_once "$work/music/$song")" "$ours")
    theirs=$(lower "$(mpd_once "$song")" "$theirs")
  done
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')
  awk -v s="$song" -v a="$ours" -v b="$theirs" -v n="$seconds" -v r="$ratio" 'BEGIN {
    printf "%s, %s s: sound layer %.3f s CPU (%.2f%% of a core), mpd %.3f s (%.2f%%), ratio %s\n",
           s, n, a, a / n * 100, b, b / n * 100, r }'
  worst=$(awk -v a="$ratio" -v b="$worst" 'BEGIN { print (a > b ? a : b) }')
done
echo "ratio $worst"
