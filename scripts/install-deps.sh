#!/usr/bin/env bash
# Installs with apt every Debian package that the build, the tests and the
# program need, skipping those already installed. Safe to run again.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # program
  qt6-base-dev libgl-dev libmpg123-dev libsdl2-dev libsodium-dev libsoxr-dev libtag1-dev
  # ICU's collation sorts the song list with accented names beside their base letters
  libicu-dev
  # even loudness: the EBU R128 meter
  libebur128-dev
  # requests from guests' phones: an HTTP server library, and the QR code that joins them
  libmicrohttpd-dev libqrencode-dev
  # FLAC, Ogg Vorbis, Opus and AAC songs are decoded by FFmpeg's libraries
  libavformat-dev libavcodec-dev libavutil-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libmp3lame-dev mpg123
  # the sanitizer build and the fuzz targets of ./test.sh: clang, and libFuzzer's runtime
  clang libclang-rt-14-dev
  # tests of printing read the printed PDF back
  poppler-utils
  # tests and benchmarks of loudness and of other formats: ffmpeg makes and measures test songs,
  # loudgain is the reference the loudness benchmark is measured against (neither is run by the jukebox)
  ffmpeg loudgain
  # the Debian package (cmake --build build --target package) and its test, which checks it
  # with lintian and the desktop entries with desktop-file-validate; dpkg-buildflags (of
  # dpkg-dev) gives every build Debian's hardening flags
  dpkg-dev file lintian desktop-file-utils
  # print jobs go to CUPS queues through libcups, which says whether a queue took the job
  libcups2-dev
  # tests of printing on CUPS queues: a print server that the test starts, and a printer driver
  cups printer-driver-cups-pdf
  # the phone page is tested in a real browser, driven against the program under a private X server
  chromium chromium-driver python3-selenium xvfb xauth
  # fonts of the skin
  fonts-dejavu-core fonts-league-spartan fonts-open-sans fonts-dseg fonts-liberation2 fonts-roboto-unhinted
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    apt_get=(sudo -n apt-get)
  elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
    # sudo asks for the user's password on the terminal; only apt-get runs as root.
    apt_get=(sudo apt-get)
  else
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Install them as root, then run this command again:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
else
  apt_get=(apt-get)
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
