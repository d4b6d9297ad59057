#!/usr/bin/env bash
# The crash test of recovery.sh on a list of 1,000,000 tasks: opens it, types at the end of the
# first task's text, waits for the recovery copy, kills the program with SIGKILL, starts it
# again without a list and answers Yes: the first task shows the typed text.
#   recovery-million.sh EXECUTABLE GENERATE_LIST [TASKS]
set -euo pipefail

exe=$1
generate=$2
tasks=${3:-1000000}
work=$(mktemp -d)
source "$(dirname "$0")/x11-session.sh"
trap 'x11_cleanup; rm -rf "$work"' EXIT

typed=' typed before the crash'
list="$work/lists/todo.xml"
recovery="$work/home/.local/state/vexotodo/recovery"
first_text=(300 90)

# Waits until the program has used no CPU time for a second: a list is loaded and shown.
wait_until_idle() {
  local last='' now
  for _ in $(seq 900); do
    now=$(awk '{ print $14 + $15 }' "/proc/$app_pid/stat")
    [ "$now" = "$last" ] && return 0
    last=$now
    sleep 1
  done
  x11_fail "the program is still busy after 15 minutes"
}

# Answers the box with the title given by the key given, if it is shown.
answer_box() {
  local box
  for _ in 1 2 3 4 5; do
    box=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$box" ] || return 0
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key "$2"
    sleep 0.5
  done
  x11_fail "the box $1 stays open"
}

# Shows the program's first task after a load: the board's limit box (more than 200 tasks) is
# answered and the window waited for.
show_loaded() {
  wait_until_idle
  answer_box '^Error$' Return
  wait_until_idle
  window=$(x11_wait_window '^VexoTODO$')
  xdotool windowfocus --sync "$window"
}

first_task_text() {
  xdotool mousemove --window "$window" "${first_text[@]}" click 1
  xdotool key ctrl+a ctrl+c
  timeout 5 /usr/bin/python3 "$x11_here/read_clipboard.py" || x11_fail "could not read the task's text"
}

x11_start
export XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$work/lists"
"$generate" "$tasks" "$list"

x11_launch "$exe" "$list"
show_loaded
before=$(first_task_text)
xdotool key ctrl+End
xdotool type --delay 20 "$typed"
for _ in $(seq 600); do
  grep -qsF "$typed" "$recovery"/*.recovery.xml && break
  sleep 0.5
done
grep -qsF "$typed" "$recovery"/*.recovery.xml || x11_fail "no recovery copy holds the typed text"
x11_crash_app

x11_launch "$exe"
wait_until_idle
[ -n "$(xdotool search --onlyvisible --name '^Restore$' 2>/dev/null)" ] || x11_fail "no question after the crash"
answer_box '^Restore$' Return
show_loaded
shown=$(first_task_text)
[[ "$shown" == "$before"*"$typed" ]] || x11_fail "the first task shows '${shown: -60}' instead of the typed text"
x11_crash_app
echo "recovery-million: after a crash with $tasks tasks, Yes brought the typed text back"
