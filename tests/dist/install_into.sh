# Sourced by the install tests: installs the build folder $1 into a new DESTDIR with prefix /usr
# and sets $stage (the DESTDIR) and $root (the installed /usr), removed at exit.
set -euo pipefail
build="$1"
stage="$(mktemp -d "${TMPDIR:-/tmp}/reduduz-install.XXXXXX")"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$stage.log" 2>&1 || {
  cat "$stage.log" >&2; rm -f "$stage.log"; exit 1
}
rm -f "$stage.log"
root="$stage/usr"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
