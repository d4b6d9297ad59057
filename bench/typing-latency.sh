#!/usr/bin/env bash
# Keystroke to echo while the recovery copies are written: for each list size, starts the real
# program under Xvfb on a generated list, types into the first task for SECONDS at one key every
# 50 ms (keystroke_echo.py measures each key until the window changes) and checks that a
# recovery copy holding the typed text was written meanwhile. A list of 10 tasks is the anchor.
# Typing starts as soon as the board is shown, as a user would, not once the program is idle:
# the first copies then meet whatever the program still does after opening the list.
#
#   bench/typing-latency.sh BIN_FOLDER [SECONDS] [SIZES...]
#   bench/typing-latency.sh build/release/bin 60 10 10000 1000000
#
# BIN_FOLDER holds vexotodo and generate_list (a release build's bin/).
set -euo pipefail

bin=$(cd "$1" && pwd)
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 10000 1000000)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
source "$here/../tests/smoke/x11-session.sh"
trap 'x11_cleanup; rm -rf "$work"' EXIT

first_text=(300 90)

x11_start
export XDG_STATE_HOME="$work/state"
recovery="$XDG_STATE_HOME/vexotodo/recovery"
for size in "${sizes[@]}"; do
  list="$work/list-$size.xml"
  "$bin/generate_list" "$size" "$list"
  x11_launch "$bin/vexotodo" "$list"
  window=$(x11_wait_window '^VexoTODO$')
  x11_wait_until_idle 10
  # A list of more than 200 shown tasks opens with the board's limit box.
  x11_answer_box '^Error$' Return
  xdotool windowfocus --sync "$window"
  xdotool mousemove --window "$window" "${first_text[@]}" click 1
  sleep 0.5
  result=$(/usr/bin/python3 "$here/keystroke_echo.py" "$window" "$seconds" 2>"$work/typed") || x11_fail "$(cat "$work/typed")"
  typed=$(tail -c 40 "$work/typed")
  copied=no
  for _ in $(seq 300); do
    grep -qsF "$typed" "$recovery"/* && { copied=yes; break; }
    sleep 0.1
  done
  echo "$size tasks, $seconds s: $result; recovery copy holds the typed text: $copied"
  x11_crash_app
  rm -rf "$recovery" "$list"
done
