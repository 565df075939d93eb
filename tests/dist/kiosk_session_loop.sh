#!/usr/bin/env bash
# The installed kiosk session without a systemd user manager: its own loop starts the jukebox
# again at once after a crash, waits a minute after ten crashes within a minute and then goes on
# for ever, leaves one line per crash in the session's log, and ends when the jukebox ends of
# itself ("Quit Zozadodo"). A stand-in program crashes as each case says; the session runs on a
# virtual clock (`date` reads it, `sleep` and the stand-in's runs move it on), so no case waits.
. "$(dirname "$0")/install_into.sh"

fake="$stage/fake"
mkdir -p "$fake"
# No user manager: every systemctl call fails, as where none runs. No X server to talk to.
printf '#!/bin/sh\nexit 1\n' >"$fake/systemctl"
printf '#!/bin/sh\nexit 0\n' >"$fake/xset"
printf '#!/bin/sh\ncat "%s/clock"\n' "$stage" >"$fake/date"
printf '#!/bin/sh\necho $(( $(cat "%s/clock") + $1 )) >"%s/clock"\n' "$stage" "$stage" >"$fake/sleep"
# The stand-in: its Nth start does what line N of $stage/runs says: "SECONDS STATUS" runs that
# long and ends with that status, "SECONDS SIGNAME" (SIGSEGV) is killed by that signal. It notes the time of
# each start.
cat >"$fake/reduduz" <<EOF
#!/bin/bash
ulimit -c 0
now=\$(cat "$stage/clock")
echo "\$now" >>"$stage/starts"
read -r seconds how < <(sed -n "\$(wc -l <"$stage/starts")p" "$stage/runs")
[ -n "\$seconds" ] || { echo "the stand-in ran out of runs" >&2; exit 0; }
echo \$((now + seconds)) >"$stage/clock"
case "\$how" in
  SIG*) kill -s "\${how#SIG}" \$\$ ;;
  *) exit "\$how" ;;
esac
EOF
chmod +x "$fake"/*
session="$stage/kiosk-session"
sed "s|/usr/bin/reduduz|$fake/reduduz|" "$root/libexec/reduduz/kiosk-session" >"$session"
grep -q "$fake/reduduz" "$session" || fail "the kiosk session does not start /usr/bin/reduduz"

# Runs the session with the stand-in's runs given as COUNTxSECONDS:HOW words ("3x0:SEGV" is three
# runs killed at once by SIGSEGV); sets $starts (the start times) and $log (the session's log).
run_session() {
  local word
  : >"$stage/runs"
  for word in $1; do
    for _ in $(seq "${word%%x*}"); do echo "${word#*x}" | tr : ' ' >>"$stage/runs"; done
  done
  echo 0 >"$stage/clock"
  rm -f "$stage/starts"
  local status=0
  PATH="$fake:/usr/bin:/bin" timeout 20 sh "$session" 2>"$stage/log" || status=$?
  [ "$status" -eq 0 ] || fail "the session ended with status $status: $(cat "$stage/log")"
  starts="$(tr '\n' ' ' <"$stage/starts")"
  log="$(cat "$stage/log")"
}

# name | the stand-in's runs | the times the session starts it | lines in the log | a line the log holds
cases=(
  "quit at once|1x5:0|0|0|"
  "a crash is restarted at once|1x5:SIGSEGV 1x5:0|0 5|1|reduduz was killed by signal SEGV: starting it again"
  "an error status is restarted too|1x3:2 1x5:0|0 3|1|reduduz ended with status 2: starting it again"
  "ten quick crashes wait a minute, then go on|12x0:SIGSEGV 1x0:0|0 0 0 0 0 0 0 0 0 0 60 60 60|12|the 10th crash within 60 s: starting it again in 60 s"
  "the wait comes again after every burst|25x1:SIGABRT 1x0:0|0 1 2 3 4 5 6 7 8 9 70 71 72 73 74 75 76 77 78 79 140 141 142 143 144 145|25|"
  "crashes spread out never wait|14x7:SIGSEGV 1x0:0|0 7 14 21 28 35 42 49 56 63 70 77 84 91 98|14|"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name runs want_starts want_lines want_line <<<"$case"
  run_session "$runs"
  [ "$starts" = "$want_starts " ] || fail "$name: started at [$starts], not at [$want_starts]"
  lines=$(grep -c . <<<"$log" || true)
  [ "$lines" -eq "$want_lines" ] || fail "$name: $lines lines in the log, not $want_lines: $log"
  [ -z "$want_line" ] || grep -qF "$want_line" <<<"$log" || fail "$name: the log lacks \"$want_line\": $log"
done
echo "kiosk session loop: ok"
