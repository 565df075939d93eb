#!/usr/bin/env bash
# Every file lands where a Debian user looks for it, and the files that tools can judge pass them.
. "$(dirname "$0")/install_into.sh"

for file in bin/reduduz bin/reduduz-scan bin/reduduz-demo libexec/reduduz/kiosk-session; do
  [ -x "$root/$file" ] || fail "$file is not installed as a program"
done
for file in share/reduduz/skin/background.png share/reduduz/skin/background@2x.png \
  share/applications/reduduz.desktop share/icons/hicolor/scalable/apps/reduduz.svg \
  share/xsessions/reduduz-kiosk.desktop lib/systemd/user/reduduz.service lib/systemd/user/reduduz-retry.service \
  share/man/man1/reduduz.1.gz share/man/man1/reduduz-scan.1.gz share/man/man1/reduduz-demo.1.gz \
  share/doc/reduduz/copyright share/doc/reduduz/changelog.gz; do
  [ -f "$root/$file" ] || fail "$file is not installed"
done
# The installed paths are those of the prefix installed to, not of the build folder.
grep -qx 'ExecStart=/usr/bin/reduduz' "$root/lib/systemd/user/reduduz.service" ||
  fail "the unit does not start /usr/bin/reduduz"
grep -qx 'Exec=/usr/libexec/reduduz/kiosk-session' "$root/share/xsessions/reduduz-kiosk.desktop" ||
  fail "the kiosk session does not run /usr/libexec/reduduz/kiosk-session"
grep -q '/usr/share/reduduz/skin' <(gzip -dc "$root/share/man/man1/reduduz.1.gz") ||
  fail "the manual page does not name the installed skin"
! grep -rq "$build" "$root/lib" "$root/share/xsessions" "$root/libexec" ||
  fail "an installed file names the build folder"

# Each manual page formats without a warning and tells what it should.
for page in reduduz reduduz-scan reduduz-demo; do
  text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man1/$page.1.gz" 2>"$stage/warnings")"
  [ ! -s "$stage/warnings" ] || { cat "$stage/warnings" >&2; fail "man $page warns"; }
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES; do
    grep -q "^$heading" <<<"$text" || fail "man $page has no $heading section"
  done
done
# The jukebox's own page names every file it keeps, every setting of its Options strip and
# the kiosk session.
text="$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$root/share/man/man1/reduduz.1.gz" 2>/dev/null)"
for word in Reduduz.reg dirs.dat groups.dat resume.dat loudness.dat Resume Auto-Play Read-ID3v2 \
  Even-Loudness Other-Formats Phone-Requests Phone-Port Phone-Wait Phone-Slots Phone-Repeat \
  Phone-Address Phone-Any-Address "KIOSK SESSION" /usr/share/xsessions/reduduz-kiosk.desktop \
  /usr/lib/systemd/user/reduduz.service /usr/lib/systemd/user/reduduz-retry.service; do
  grep -qF -- "$word" <<<"$text" || fail "man reduduz does not name $word"
done

skipped=()
if command -v desktop-file-validate >/dev/null; then
  for entry in share/applications/reduduz.desktop share/xsessions/reduduz-kiosk.desktop; do
    desktop-file-validate "$root/$entry" || fail "desktop-file-validate rejects $entry"
  done
else
  skipped+=("desktop-file-validate is not installed")
fi
if command -v systemd-analyze >/dev/null; then
  # verify wants the program a unit starts and the manual page it names, which lie in the
  # staging folder: copies of the units that start the staged program are checked there.
  mkdir -p "$stage/verify" "$stage/run" && chmod 700 "$stage/run"
  for unit in reduduz.service reduduz-retry.service; do
    sed "s|^ExecStart=/usr/|ExecStart=$root/|" "$root/lib/systemd/user/$unit" >"$stage/verify/$unit"
  done
  out="$(cd "$stage/verify" && XDG_RUNTIME_DIR="$stage/run" MANPATH="$root/share/man" \
    systemd-analyze verify --user reduduz.service reduduz-retry.service 2>&1)" ||
    { echo "$out" >&2; fail "systemd-analyze verify rejects the units"; }
  [ -z "$out" ] || { echo "$out" >&2; fail "systemd-analyze verify warns about the units"; }
else
  skipped+=("systemd-analyze is not installed")
fi
if [ ${#skipped[@]} -gt 0 ]; then
  printf 'not checked: %s\n' "${skipped[@]}"
fi
echo "installed files: ok"
