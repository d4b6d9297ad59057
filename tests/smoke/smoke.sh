#!/usr/bin/env bash
# Starts the real program under Xvfb with a fresh home folder, waits for its main window,
# checks the build stamp beside the executable, takes a screenshot, closes the window as a
# window manager would, and checks for a clean exit with no process left behind. Given a
# LIST, starts the program with it and checks that it was opened as Open List opens a list
# (which remembers the list's folder in the settings) without a message box.
#   smoke.sh EXECUTABLE [SCREENSHOT.png] [STAMP_FOLDER] [LIST]
set -euo pipefail

exe=$1
shot=${2:-}
stamp_dir=${3:-$(dirname "$(readlink -f "$exe")")}
list=${4:-}
work=$(mktemp -d)
source "$(dirname "$0")/x11-session.sh"
trap 'x11_cleanup; rm -rf "$work"' EXIT

x11_start
started=$(date +%s)
sleep 1 # the stamp's modification time has a resolution of one second
x11_launch "$exe" ${list:+"$list"}
window=$(x11_wait_window '^VexoTODO$')
# The desktop entry's StartupWMClass names this class, so that task bars match the two.
xprop -id "$window" WM_CLASS | grep -q '"vexotodo", "vexotodo"$' || x11_fail "the window's class is not vexotodo"

if [ -n "$list" ]; then
  settings="$XDG_CONFIG_HOME/vexotodo/vexotodo.ini"
  folder="$(cd "$(dirname "$list")" && pwd)/"
  for _ in $(seq 100); do
    grep -qxF "Path=$folder" "$settings" 2>/dev/null && break
    sleep 0.1
  done
  grep -qxF "Path=$folder" "$settings" 2>/dev/null || x11_fail "the list $list was not opened"
  if xdotool search --onlyvisible --name '^(Error|Warning)$' >/dev/null 2>&1; then
    x11_fail "opening $list showed a message box"
  fi
fi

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
# The program itself, not vexotodo-export beside it, whose path begins the same.
if pgrep -f "^$exe( |$)" >/dev/null; then
  x11_fail "a process of the program is left behind"
fi
echo "smoke: the window came up, closed on request and the program exited cleanly"
