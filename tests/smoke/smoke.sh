#!/usr/bin/env bash
# Starts the real program under Xvfb with a fresh home folder, waits for its main window,
# checks the build stamp beside the executable, takes a screenshot, closes the window as a
# window manager would, and checks for a clean exit with no process left behind.
#   smoke.sh EXECUTABLE [SCREENSHOT.png] [STAMP_FOLDER]
set -euo pipefail

exe=$1
shot=${2:-}
stamp_dir=${3:-$(dirname "$(readlink -f "$exe")")}
work=$(mktemp -d)
source "$(dirname "$0")/x11-session.sh"
trap 'x11_cleanup; rm -rf "$work"' EXIT

x11_start
started=$(date +%s)
sleep 1 # the stamp's modification time has a resolution of one second
x11_launch "$exe"
window=$(x11_wait_window '^VexoTODO$')

stamp="$stamp_dir/mdCompDateValue.h"
if [ -w "$stamp_dir" ]; then
  [ -f "$stamp" ] || x11_fail "no build stamp $stamp"
  [ "$(stat -c %Y "$stamp")" -ge "$started" ] || x11_fail "the build stamp was not rewritten at start"
  [ "$(wc -l < "$stamp")" -eq 3 ] || x11_fail "the build stamp does not have three lines"
fi

if [ -n "$shot" ]; then
  sleep 0.5 # let the first frame be painted
  import -window "$window" "$shot" || x11_fail "no screenshot"
fi

x11_close_and_wait "$window"
if pgrep -f "^$exe" >/dev/null; then
  x11_fail "a process of the program is left behind"
fi
echo "smoke: the window came up, closed on request and the program exited cleanly"
