#!/usr/bin/env bash
# Drives the real program under Xvfb through a crash: opens a list, types a task, waits for the
# recovery copy, kills the process with SIGKILL and starts it again. Answered Yes, the typed text
# is back on the board and, after Save, in the list file; answered No, the copy is gone and the
# list file is as it was. With three crashed lists, the start-up asks once which to restore.
#   recovery.sh EXECUTABLE
set -euo pipefail

exe=$1
work=$(mktemp -d)
source "$(dirname "$0")/x11-session.sh"
trap 'x11_cleanup; rm -rf "$work"' EXIT

typed='typed before the crash'
list="$work/lists/todo.xml"
recovery="$work/home/.local/state/vexotodo/recovery"

# Pixel positions in the main window: the buttons of the toolbar and the first task's text.
add_task=(32 26)
save_list=(224 26)
first_text=(300 90)

click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# Waits up to 45 s (a loaded machine) for a recovery copy that holds the text.
wait_for_copy_holding() {
  for _ in $(seq 450); do
    grep -qsF "$1" "$recovery"/*.recovery.xml && return 0
    sleep 0.1
  done
  return 1
}

# Opens the list (the command line opens it as Open List does), adds a task, types into it,
# waits for the copy and kills the program.
crash_after_typing() {
  x11_launch "$exe" "$list"
  local window
  window=$(x11_wait_window '^VexoTODO$')
  xdotool windowfocus --sync "$window"
  click "$window" "${add_task[@]}"
  # The new task is a change too: once its copy is there, the task's text box has the focus.
  wait_for_copy_holding '<Class>' || x11_fail "no recovery copy after Add Task"
  xdotool type --delay 20 "$typed"
  wait_for_copy_holding "$typed" || x11_fail "no recovery copy holds the typed text"
  [ "$(stat -c %a "$recovery"/*.recovery.xml)" = 600 ] || x11_fail "the recovery copy is readable by others"
  x11_crash_app
}

# Starts the program again and answers the question with the key given; sets `window`.
restart_and_answer() {
  x11_launch "$exe"
  local question
  question=$(x11_wait_window '^Restore$')
  # A key that arrives before the box has the keyboard is lost: then it is pressed again.
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$question" 2>/dev/null || true
    xdotool key "$1"
    for _ in $(seq 30); do xdotool search --onlyvisible --name '^Restore$' >/dev/null 2>&1 || break 2; sleep 0.1; done
  done
  xdotool search --onlyvisible --name '^Restore$' >/dev/null 2>&1 && x11_fail "the question was not answered"
  window=$(x11_wait_window '^VexoTODO$')
}

x11_start
export XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$work/lists"
empty_list='<?xml version="1.0" encoding="iso-8859-1"?>
<VexoTaskList Version="V1.1"><Title>New Task List</Title><CATEGORIES/><TASKS/></VexoTaskList>'
printf '%s\n' "$empty_list" > "$list"
cp "$list" "$work/list-before.xml"

# Yes: the text is back on the board, marked changed; Save writes it and removes the copy.
crash_after_typing
cmp -s "$list" "$work/list-before.xml" || x11_fail "the list file was written before Save"
restart_and_answer Return
xdotool windowfocus --sync "$window"
click "$window" "${first_text[@]}"
xdotool key ctrl+a ctrl+c
shown=$(timeout 5 /usr/bin/python3 "$x11_here/read_clipboard.py") || x11_fail "could not read the task's text"
[ "$shown" = "$typed" ] || x11_fail "the board shows '$shown' instead of the typed text"
cmp -s "$list" "$work/list-before.xml" || x11_fail "restoring wrote the list file"
click "$window" "${save_list[@]}"
for _ in $(seq 300); do grep -qs "$typed" "$list" && break; sleep 0.1; done
grep -qs "$typed" "$list" || x11_fail "Save did not write the recovered text"
# The copy goes once the save has finished, a moment after the list file holds the text.
for _ in $(seq 300); do [ -e "$recovery" ] || break; sleep 0.1; done
[ ! -e "$recovery" ] || x11_fail "the recovery copy is still there after Save: $(ls -A "$recovery" | tr '\n' ' ')"
x11_close_and_wait "$window"
echo "recovery: Yes brought the typed text back to the board and Save wrote it"

# No: the copy is deleted, nothing is opened and the list file stays as it was.
printf '%s\n' "$empty_list" > "$list"
cp "$list" "$work/list-before.xml"
crash_after_typing
restart_and_answer n
# The copy goes once the answer is taken, a moment after the question's window is gone.
for _ in $(seq 300); do [ -e "$recovery" ] || break; sleep 0.1; done
[ ! -e "$recovery" ] || x11_fail "the recovery copy is still there after No: $(ls -A "$recovery" | tr '\n' ' ')"
cmp -s "$list" "$work/list-before.xml" || x11_fail "No changed the list file"
x11_close_and_wait "$window"
echo "recovery: No deleted the copy and left the list file unchanged"

# Several: three lists crash in turn; the next start asks once, in a list, which to restore.
for n in 1 2 3; do
  printf '%s\n' "$empty_list" > "$work/lists/list$n.xml"
  x11_launch "$exe" "$work/lists/list$n.xml"
  window=$(x11_wait_window '^VexoTODO$')
  xdotool windowfocus --sync "$window"
  click "$window" "${add_task[@]}"
  for _ in $(seq 450); do
    [ "$(find "$recovery" -name '*.recovery.xml' 2>/dev/null | wc -l)" = "$n" ] && break
    sleep 0.1
  done
  xdotool type --delay 20 "typed in list $n"
  wait_for_copy_holding "typed in list $n" || x11_fail "no recovery copy holds the text typed in list $n"
  x11_crash_app
done
x11_launch "$exe"
choice=$(x11_wait_window '^Restore$')
# The newest is picked first: one row down is the second list.
for _ in $(seq 50); do
  xdotool windowfocus --sync "$choice" 2>/dev/null || true
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$choice" ] && break
  sleep 0.1
done
xdotool key Down Return
for _ in $(seq 50); do xdotool search --onlyvisible --name '^Restore$' >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --name '^Restore$' >/dev/null 2>&1 && x11_fail "the choice was not answered"
window=$(x11_wait_window '^VexoTODO$')
xdotool windowfocus --sync "$window"
click "$window" "${first_text[@]}"
xdotool key ctrl+a ctrl+c
shown=$(timeout 5 /usr/bin/python3 "$x11_here/read_clipboard.py") || x11_fail "could not read the task's text"
[ "$shown" = "typed in list 2" ] || x11_fail "the board shows '$shown' instead of the text typed in list 2"
for n in 1 3; do
  wait_for_copy_holding "typed in list $n" || x11_fail "the copy of list $n is gone"
done
x11_crash_app
echo "recovery: with three crashed lists, one choice restored the one picked and kept the others"
