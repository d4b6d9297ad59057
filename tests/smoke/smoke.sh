#!/usr/bin/env bash
# Starts the real program under Xvfb with a fresh home folder, waits for its main window,
# checks the build stamp beside the executable, takes a screenshot, closes the window as a
# window manager would, and checks for a clean exit with no process left behind.
#   smoke.sh EXECUTABLE [SCREENSHOT.png] [STAMP_FOLDER]
set -euo pipefail

exe=$1
shot=${2:-}
stamp_dir=${3:-$(dirname "$(readlink -f "$exe")")}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
xvfb_pid=''
app_pid=''
cleanup() {
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "smoke: $*" >&2; exit 1; }

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
unset QT_QPA_PLATFORM
started=$(date +%s)
sleep 1 # the stamp's modification time has a resolution of one second

"$exe" >"$work/app.log" 2>&1 &
app_pid=$!

window=''
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^VexoTODO$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "the program ended before showing its window"; }
  sleep 0.1
done
[ -n "$window" ] || { cat "$work/app.log" >&2; fail "no window titled VexoTODO appeared"; }

stamp="$stamp_dir/mdCompDateValue.h"
if [ -w "$stamp_dir" ]; then
  [ -f "$stamp" ] || fail "no build stamp $stamp"
  [ "$(stat -c %Y "$stamp")" -ge "$started" ] || fail "the build stamp was not rewritten at start"
  [ "$(wc -l < "$stamp")" -eq 3 ] || fail "the build stamp does not have three lines"
fi

if [ -n "$shot" ]; then
  sleep 0.5 # let the first frame be painted
  import -window "$window" "$shot" || fail "no screenshot"
fi

/usr/bin/python3 "$here/close_window.py" "$window" || fail "could not ask the window to close"

for _ in $(seq 200); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
  fail "the program is still running after its window was closed"
fi
status=0
wait "$app_pid" || status=$?
app_pid=''
[ "$status" -eq 0 ] || { cat "$work/app.log" >&2; fail "the program exited with status $status"; }
if pgrep -f "^$exe" >/dev/null; then
  fail "a process of the program is left behind"
fi
echo "smoke: the window came up, closed on request and the program exited cleanly"
