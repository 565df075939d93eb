#!/usr/bin/env bash
# Installs what is missing, builds the jukebox and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ -x build/app/reduduz ]; then
  exec build/app/reduduz
fi
# Until the main window exists, show the catalogue the scan finds.
home="${REDUDUZ_HOME:-$PWD/build/app}"
if [ ! -f "$home/dirs.dat" ]; then
  echo "No dirs.dat in $home: nothing to scan. See README.md, 'Adding music'." >&2
  exit 1
fi
exec build/tools/reduduz-scan -d "$home/dirs.dat"
