#!/usr/bin/env bash
# The Debian package: made by CPack from the build folder $1, it holds the installed files under
# /usr, depends on the libraries its programs link and on what they load at run time (Qt's
# platform plugins, the fonts of the skin), and lintian finds no error or warning in it, nor a
# program built without hardening.
set -euo pipefail
build="$1"
out="$(mktemp -d "${TMPDIR:-/tmp}/reduduz-package.XXXXXX")"
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in dpkg-shlibdeps dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

(cd "$out" && cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1) ||
  { cat "$out/cpack.log" >&2; fail "cpack failed"; }
debs=("$out"/reduduz_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one reduduz_VERSION_amd64.deb: ${debs[*]}"
deb="${debs[0]}"

files="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
for file in ./usr/bin/reduduz ./usr/bin/reduduz-scan ./usr/bin/reduduz-demo \
  ./usr/share/reduduz/skin/background.png ./usr/share/applications/reduduz.desktop \
  ./usr/lib/systemd/user/reduduz.service ./usr/share/man/man1/reduduz.1.gz \
  ./usr/share/doc/reduduz/copyright; do
  grep -qx -- "$file" <<<"$files" || fail "the package lacks $file"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libqt6widgets6 libmpg123-0 libsdl2-2.0-0 libsoxr0 libsodium23 libtag1v5 qt6-qpa-plugins \
  fonts-roboto-unhinted fonts-open-sans fonts-dseg fonts-liberation2; do
  grep -q "\b$package\b" <<<"$depends" || fail "the package does not depend on $package: $depends"
done

if command -v lintian >/dev/null; then
  report="$(lintian --display-info --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)"
  if grep -q '^[EW]:' <<<"$report"; then
    echo "$report" >&2
    fail "lintian reports errors or warnings"
  fi
  # The programs are built with Debian's hardening flags (fortify, stack protector, relro,
  # -z now, PIE) unless the build was told not to be.
  if grep -qx 'REDUDUZ_HARDENING:BOOL=ON' "$build/CMakeCache.txt" && grep -q 'hardening-' <<<"$report"; then
    grep 'hardening-' <<<"$report" >&2
    fail "lintian finds programs built without hardening"
  fi
else
  echo "not checked: lintian is not installed"
fi
echo "package $(basename "$deb"): ok"
