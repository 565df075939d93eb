# Sourced by run.sh and test.sh after the packages are installed: when the script was started
# with sudo, the rest of it (build, tests, the jukebox) runs again as the user who asked, not
# as root. Root ignores file modes, and a build folder made by root cannot be rebuilt by the
# user. Started as root without sudo (a CI container), it goes on as root.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  exec sudo -u "$SUDO_USER" \
    --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR,DBUS_SESSION_BUS_ADDRESS,REDUDUZ_HOME,REDUDUZ_SKIN,REDUDUZ_AUDIO,REDUDUZ_SCALE,REDUDUZ_DEMO \
    -- "$PWD/$(basename "$0")" "$@"
fi
