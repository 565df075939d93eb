#!/usr/bin/env bash
# Installs what is missing, builds the jukebox and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
. scripts/as-invoking-user.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

home="${REDUDUZ_HOME:-$PWD/build/app}"
demo="$PWD/build/demo-music"

# Writes a demo library of generated songs and a dirs.dat that points the jukebox at it.
make_demo() {
  # An entry ends at a comma unless it is quoted; an entry holding a quote cannot be quoted.
  local entry="(R) $demo"
  case "$demo" in
    *,*\"*|*\"*,*)
      echo "The demo library would lie in $demo, a path that dirs.dat cannot hold (a comma and a double quote)." >&2
      echo "Move this folder to a plainer path, or see README.md, 'Adding music'." >&2
      return 1 ;;
    *,*) entry="\"$entry\"" ;;
  esac
  if [ -z "$(find "$demo" -name '*.mp3' -print -quit 2>/dev/null)" ]; then
    build/tools/reduduz-demo "$demo"
  fi
  mkdir -p "$home"
  printf ' 1 \r\n%s\r\n' "$entry" >"$home/dirs.dat.tmp"
  mv "$home/dirs.dat.tmp" "$home/dirs.dat"
  echo "The jukebox now plays the demo library in $demo (set in $home/dirs.dat)."
}

# First run: without a dirs.dat there is no music to show.
if [ ! -f "$home/dirs.dat" ]; then
  if [ "${REDUDUZ_DEMO:-}" = 1 ]; then
    make_demo
  elif [ -t 0 ] && [ -t 1 ]; then
    printf 'No music is set up yet (no dirs.dat in %s).\n' "$home"
    printf 'Make a demo library of a few dozen short generated songs in %s? [y/N] ' "$demo"
    read -r answer || answer=""
    case "$answer" in
      y|Y|yes|Yes|YES) make_demo ;;
      *) echo "Starting without music. See README.md, 'Adding music', to add yours." ;;
    esac
  else
    echo "No dirs.dat in $home: the jukebox starts without music." >&2
    echo "For a demo library run: REDUDUZ_DEMO=1 ./run.sh  (or see README.md, 'Adding music')." >&2
  fi
fi

exec build/app/reduduz
