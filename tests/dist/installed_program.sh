#!/usr/bin/env bash
# The installed jukebox, started as a user would start it (no REDUDUZ_HOME, no REDUDUZ_SKIN),
# finds its skin beside itself and keeps its files in the user's configuration folder; a
# SIGTERM ends it having saved. Without its skin it says so, naming the folder it looked in.
. "$(dirname "$0")/install_into.sh"

home="$stage/home"
config="$home/.config/Zazozazi"
mkdir -p "$config"
"$root/bin/reduduz-demo" "$stage/music" >/dev/null
printf ' 1 \r\n(R) %s\r\n' "$stage/music" >"$config/dirs.dat"
cp "$config/dirs.dat" "$stage/dirs.dat.before"

# Runs the installed program until its settings file appears (the start-up has begun), lets the
# start-up finish, ends it with SIGTERM and returns its exit status; its stderr goes to $1.
run_jukebox() {
  local errors="$1"
  env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen REDUDUZ_AUDIO=null \
    "$root/bin/reduduz" 2>"$errors" &
  local pid=$!
  for _ in $(seq 1 300); do
    [ -f "$config/Reduduz.reg" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 3
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 150); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    echo "the jukebox did not end within 15 s of SIGTERM" >&2
  fi
  wait "$pid"
}

status=0
run_jukebox "$stage/stderr" || status=$?
[ "$status" -eq 0 ] || { cat "$stage/stderr" >&2; fail "the jukebox ended with status $status"; }
! grep -qi 'skin' "$stage/stderr" || { cat "$stage/stderr" >&2; fail "the installed jukebox misses its skin"; }
[ -f "$config/Reduduz.reg" ] || fail "no settings in $config"
[ -f "$config/groups.dat" ] || fail "SIGTERM did not save groups.dat in $config"
cmp -s "$config/dirs.dat" "$stage/dirs.dat.before" || fail "dirs.dat changed"
[ -z "$(find "$root/bin" -type f ! -name 'reduduz*')" ] || fail "the jukebox wrote beside itself"

# Without the skin it tells where it looked.
mv "$root/share/reduduz/skin" "$stage/skin-away"
run_jukebox "$stage/stderr" || true
grep -q "The skin was not found: there is no folder $root/share/reduduz/skin" "$stage/stderr" ||
  { cat "$stage/stderr" >&2; fail "a missing skin is not reported with its folder"; }
echo "installed program: ok"
