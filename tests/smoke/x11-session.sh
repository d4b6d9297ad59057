# Helpers for driving the real program in a virtual X display; sourced by the smoke, package
# and screenshot scripts. They expect `work` (a scratch folder) to be set.

x11_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
xvfb_pid=''
app_pid=''

x11_fail() { echo "$(basename "$0"): $*" >&2; exit 1; }

x11_cleanup() {
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}

# Starts Xvfb on a free display and exports DISPLAY; a fresh home folder keeps settings apart.
# Servers started at the same moment can race for a display number, so a display that takes
# no client is given up and another server started. Without -noreset the server resets each
# time its last client leaves, and a client connecting during that reset is refused: every
# xdotool call is a client that comes and goes.
x11_start() {
  for _ in 1 2 3; do
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || x11_fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
    xdpyinfo >/dev/null 2>&1 && kill -0 "$xvfb_pid" 2>/dev/null && break
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=''
  done
  [ -n "$xvfb_pid" ] || x11_fail "no X display took a client"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  mkdir -p "$HOME"
  unset QT_QPA_PLATFORM
}

# Starts the program with its arguments in the background (app_pid).
x11_launch() {
  "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
}

# Kills the program as a crash would (SIGKILL) and waits up to 30 s for what it had started on
# its own (a recovery copy being written by a snapshot of the process) to end as well.
x11_crash_app() {
  local children pid
  children=$(pgrep -P "$app_pid" || true)
  kill -KILL "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=''
  for pid in $children; do
    for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
}

# Waits until the program has used no CPU time for a second (a list is loaded and shown), for
# at most the minutes given.
x11_wait_until_idle() {
  local last='' now
  for _ in $(seq $(($1 * 60))); do
    now=$(awk '{ print $14 + $15 }' "/proc/$app_pid/stat")
    [ "$now" = "$last" ] && return 0
    last=$now
    sleep 1
  done
  x11_fail "the program is still busy after $1 minutes"
}

# Answers the box whose title matches the pattern with the key given, if it is shown.
x11_answer_box() {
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

# Prints the id of the first visible window whose title matches the pattern, waiting up to 20 s.
x11_wait_window() {
  local window=''
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && { echo "$window"; return 0; }
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; x11_fail "the program ended early"; }
    sleep 0.1
  done
  cat "$work/app.log" >&2
  x11_fail "no window titled $1 appeared"
}

# Asks the window to close as a window manager would and waits for the program to end;
# fails unless it exits with status 0. A request that arrives while Qt is still setting the
# new window up can be dropped (seen on a loaded machine), so it is repeated every 5 s, as a
# user would click again.
x11_close_and_wait() {
  for _ in 1 2 3 4; do
    /usr/bin/python3 "$x11_here/close_window.py" "$1" 2>/dev/null || break
    for _ in $(seq 50); do
      kill -0 "$app_pid" 2>/dev/null || break 2
      sleep 0.1
    done
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    local shown
    shown=$(xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | paste -sd '|' || true)
    x11_fail "the program is still running after its window was closed (windows shown: $shown)"
  fi
  local status=0
  wait "$app_pid" || status=$?
  app_pid=''
  [ "$status" -eq 0 ] || { cat "$work/app.log" >&2; x11_fail "the program exited with status $status"; }
}
