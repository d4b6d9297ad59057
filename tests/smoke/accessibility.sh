#!/usr/bin/env bash
# Reads the real program's accessibility tree as a screen reader does: a D-Bus session of the
# test's own, the AT-SPI bus and registry on it, the program under Xvfb with a list of 150
# tasks, and pyatspi reading the tree and pressing keys (accessibility.py says what it checks).
#   accessibility.sh EXECUTABLE
set -euo pipefail

exe=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
source "$here/x11-session.sh"
bus_pid=''
launcher_pid=''
cleanup() {
  x11_cleanup
  [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

x11_start
export XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus.pid"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
bus_pid=$(head -n1 "$work/bus.pid")
# Accessibility switched on, as a screen reader switches it on; the registry starts on demand.
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$work/launcher.log" 2>&1 &
launcher_pid=$!
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 && break
  sleep 0.1
done
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null \
  || { cat "$work/launcher.log" >&2; x11_fail "the accessibility bus did not start"; }
# Switched on as a screen reader switches it on: the launcher's own switch was seen to read
# "off" again on a loaded machine, and a program that starts then never joins the bus.
for property in IsEnabled ScreenReaderEnabled; do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:$property variant:boolean:true >/dev/null
done
dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Get \
  string:org.a11y.Status string:IsEnabled | grep -q 'boolean true' || x11_fail "accessibility did not switch on"

# The registry runs before the program starts, which registers with it once.
/usr/bin/python3 "$here/accessibility.py" registry
/usr/bin/python3 "$here/accessibility.py" write-list "$work/tasks.xml"
x11_launch "$exe" "$work/tasks.xml"
window=$(x11_wait_window '^VexoTODO$')
status=0
/usr/bin/python3 "$here/accessibility.py" check "$app_pid" "$window" "$work/tasks.xml" || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/app.log" >&2
  x11_fail "the accessibility tree fails its checks"
fi
x11_close_and_wait "$window"
echo "accessibility: every task, control and dialog reads as it should over AT-SPI"
