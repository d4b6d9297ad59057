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

# Shows the program's first task after a load: the board's limit box (more than 200 tasks) is
# answered and the window waited for.
show_loaded() {
  x11_wait_until_idle 15
  x11_answer_box '^Error$' Return
  x11_wait_until_idle 15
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
x11_wait_until_idle 15
[ -n "$(xdotool search --onlyvisible --name '^Restore$' 2>/dev/null)" ] || x11_fail "no question after the crash"
x11_answer_box '^Restore$' Return
show_loaded
shown=$(first_task_text)
[[ "$shown" == "$before"*"$typed" ]] || x11_fail "the first task shows '${shown: -60}' instead of the typed text"
x11_crash_app
echo "recovery-million: after a crash with $tasks tasks, Yes brought the typed text back"
