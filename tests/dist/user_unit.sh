#!/usr/bin/env bash
# The installed systemd user unit under a real user manager, started by the installed kiosk
# session: a crash is restarted at once; after a burst of ten the unit fails and
# reduduz-retry.service starts it again (here after 3 s, not a minute), while the session waits
# on; the session ends when the jukebox ends of itself, leaving the unit inactive, not failed.
# A stand-in program crashes as each case says. The manager runs in a mount namespace of its own
# (a /run where it believes itself booted); where that cannot be made the test is skipped.
. "$(dirname "$0")/install_into.sh"

manager=/lib/systemd/systemd
[ -x "$manager" ] && command -v systemctl >/dev/null && command -v unshare >/dev/null ||
  { echo "skipped: no systemd to run a user manager"; exit 77; }
# Mounts made inside never reach the machine's own mount table.
unshare=(unshare --mount --propagation private)
[ "$(id -u)" -eq 0 ] || unshare+=(--map-root-user)
"${unshare[@]}" sh -c 'mount -t tmpfs tmpfs /run' 2>/dev/null ||
  { echo "skipped: no mount namespace can be made here"; exit 77; }

units="$stage/units"
fake="$stage/fake"
mkdir -p "$units" "$fake"
printf '#!/bin/sh\nexit 0\n' >"$fake/xset"
# The stand-in notes the time of each start and crashes (SIGSEGV) until its start number
# $stage/quit-at, where it ends as "Quit Zozadodo" does.
cat >"$fake/reduduz" <<EOF
#!/bin/bash
ulimit -c 0
date +%s.%N >>"$stage/starts"
[ "\$(wc -l <"$stage/starts")" -lt "\$(cat "$stage/quit-at")" ] || exit 0
kill -s SEGV \$\$
EOF
chmod +x "$fake"/*
sed "s|^ExecStart=/usr/bin/reduduz\$|ExecStart=$fake/reduduz|" "$root/lib/systemd/user/reduduz.service" \
  >"$units/reduduz.service"
grep -qx "ExecStart=$fake/reduduz" "$units/reduduz.service" || fail "the unit does not start /usr/bin/reduduz"
sed 's|^ExecStart=sleep 60$|ExecStart=sleep 3|' "$root/lib/systemd/user/reduduz-retry.service" \
  >"$units/reduduz-retry.service"
grep -qx 'ExecStart=sleep 3' "$units/reduduz-retry.service" || fail "the retry does not wait a minute"

# In the namespace: the user manager, then the session.
cat >"$stage/inside.sh" <<EOF
set -eu
mount -t tmpfs tmpfs /run
mkdir -p /run/systemd/system /run/user/me
chmod 700 /run/user/me
export XDG_RUNTIME_DIR=/run/user/me SYSTEMD_UNIT_PATH="$units:"
$manager --user >"$stage/manager.log" 2>&1 &
manager=\$!
for _ in \$(seq 100); do
  systemctl --user show-environment >/dev/null 2>&1 && break
  sleep 0.1
done
# A manager that does not come up here (no cgroups it may use, say) skips the test.
systemctl --user show-environment >/dev/null 2>&1 || { kill \$manager; exit 77; }
status=0
DISPLAY=:99 PATH="$fake:/usr/bin:/bin" timeout 60 sh "$root/libexec/reduduz/kiosk-session" || status=\$?
systemctl --user show --property=ActiveState --value reduduz.service >"$stage/state"
kill \$manager
wait \$manager || true
exit \$status
EOF

# Runs the session until the stand-in has crashed $1 times; sets $gaps (how each start followed
# the one before: "now" within 2 s, "later" after the retry's 3 s).
run_session() {
  echo $(($1 + 1)) >"$stage/quit-at"
  rm -f "$stage/starts"
  local status=0
  "${unshare[@]}" bash "$stage/inside.sh" || status=$?
  [ "$status" -ne 77 ] || { echo "skipped: the user manager does not run here"; exit 77; }
  [ "$status" -eq 0 ] || { cat "$stage/manager.log" >&2; fail "the session ended with status $status"; }
  [ "$(cat "$stage/state")" = inactive ] || fail "the unit is $(cat "$stage/state") after the session"
  [ "$(wc -l <"$stage/starts")" -eq $(($1 + 1)) ] ||
    fail "$(wc -l <"$stage/starts") starts, not $(($1 + 1)): the session ended early"
  gaps="$(awk 'NR > 1 { gap = $1 - last; printf "%s ", (gap < 2 ? "now" : (gap >= 3 ? "later" : gap)) }
               { last = $1 }' "$stage/starts")"
}

# name | crashes before the stand-in quits | how each start followed the one before
cases=(
  "quit at once|0|"
  "a crash is restarted at once|1|now "
  "after ten crashes the retry starts it again|12|now now now now now now now now now later now now "
)
for case in "${cases[@]}"; do
  IFS='|' read -r name crashes want_gaps <<<"$case"
  run_session "$crashes"
  [ "$gaps" = "$want_gaps" ] || fail "$name: the starts came [$gaps] s apart, not [$want_gaps]"
done
echo "user unit: ok"
