# Shared harness for the desktop tests that drive a real morv-native window:
# a private Xvfb server, a window manager, a temporary home, and helpers to
# start the program, wait for its window and read pixels of a screenshot.
# Source it after `set -euo pipefail`; it sets `work`, `pids` and an EXIT trap.

work=$(mktemp -d)
pids=()
x_session_cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap x_session_cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/log" ] && tail -20 "$work/log" >&2
  [ -s "$work/xvfb.log" ] && grep -v '^_XSERVTrans' "$work/xvfb.log" | tail -5 >&2
  [ -s "$work/wm.log" ] && tail -5 "$work/wm.log" >&2
  if [ -n "${DISPLAY:-}" ]; then
    if ! x_answers; then
      echo "(the X server on $DISPLAY does not answer)" >&2
    elif ! wm_ready; then
      echo "(the window manager does not announce window activation)" >&2
    fi
  fi
  exit 1
}
export HOME=$work/home XDG_DATA_HOME=$work/data NO_COLOR=1 MORV_SKIP_UPDATE=1
mkdir -p "$HOME"

# Starts Xvfb (`screen_size`, 1280x800 unless set) and openbox, and exports
# DISPLAY.
#
# Xvfb names its display once it listens, but on a loaded machine a server
# has been seen to name one and then not serve it, so the window manager
# could not open it. The display counts only once a client is answered on
# it; a server that dies or stays silent is replaced, a few times at most.
start_display() {
  local attempt xvfb
  unset DISPLAY
  for attempt in 1 2 3; do
    : >"$work/display"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "${screen_size:-1280x800}x24" -nolisten tcp >/dev/null 2>>"$work/xvfb.log" &
    xvfb=$!
    exec 3>&-
    if display_served "$xvfb"; then
      pids+=("$xvfb")
      ensure_wm
      return 0
    fi
    echo "(Xvfb attempt $attempt did not serve a display)" >>"$work/xvfb.log"
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    unset DISPLAY
  done
  fail "Xvfb did not start"
}

# display_served PID: waits up to 20 s for the server PID to name its
# display and answer a client there; exports DISPLAY when it does.
display_served() {
  local xvfb=$1 i
  for i in $(seq 200); do
    kill -0 "$xvfb" 2>/dev/null || return 1
    if [ -z "${DISPLAY:-}" ] && [ -s "$work/display" ]; then
      export DISPLAY=:$(head -1 "$work/display")
    fi
    [ -n "${DISPLAY:-}" ] && x_answers && return 0
    sleep 0.1
  done
  return 1
}

x_answers() { xprop -root -display "$DISPLAY" _NET_SUPPORTED >/dev/null 2>&1; }

# ensure_wm: (re)starts openbox unless a window manager announces window
# activation. On a heavily loaded machine the window manager has been seen
# not to announce it (any more) when a test needed it; the program under
# test is not at fault then, so another one is started. One that exits
# while we wait is started again at once.
wm_pid=
ensure_wm() {
  wm_ready && return 0
  local end=$((SECONDS + 60))
  until wm_ready; do
    if [ -z "$wm_pid" ] || ! kill -0 "$wm_pid" 2>/dev/null; then
      openbox >>"$work/wm.log" 2>&1 &
      wm_pid=$!
      pids+=("$wm_pid")
    fi
    # The window manager announces what it supports only after it claims
    # the screen; activating a window needs that list.
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for the window manager"
    sleep 0.1
  done
}

# activate: gives the program's window the focus, as a user's click would.
activate() {
  ensure_wm
  xdotool windowactivate --sync "$win"
}

wm_ready() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW; }

# start_app BIN [ARGS...]: runs morv-native with its log in $work/log, sets
# `app` (its pid) and `win` (its window id), and returns once frames are drawn.
start_app() {
  local bin=$1
  shift
  MORV_LOG=${MORV_LOG:-morv_native::ui=debug} "$bin" "$@" 2>"$work/log" &
  app=$!
  pids+=($app)
  win=$(timeout 30 xdotool search --sync --name '^Morv$' | head -1) || fail "no window titled Morv"
  # The frame counter reports after the first second of frames.
  wait_until 30 "the first frames" frames_reported 1
}

# frames_reported N: the log holds at least N frame counts (one a second).
frames_reported() { [ "$(grep -c 'frames count=' "$work/log" || true)" -ge "$1" ]; }

# screenshot [FILE]: captures the window (default $work/shot.png).
screenshot() { import -window "$win" "${1:-$work/shot.png}"; }
# pixel X,Y [FILE]: the colour at a point of a screenshot, as "srgb(r,g,b)".
pixel() { /usr/bin/convert "${2:-$work/shot.png}" -format "%[pixel:p{$1}]" info:; }
check_pixel() {
  local got
  got=$(pixel "$1")
  [ "$got" = "$2" ] || fail "$3 at ($1) is $got, expected $2"
}

# wait_until SECONDS WHAT COMMAND...: polls COMMAND every 0.1 s until it
# succeeds; fails with WHAT once SECONDS have passed.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for $what"
    sleep 0.1
  done
}

# click X Y: moves the pointer to a point of the window and clicks the
# primary button there, as a user would.
click() {
  xdotool mousemove --window "$win" --sync "$1" "$2"
  xdotool click 1
}

# pixel_is X,Y COLOUR: takes a fresh screenshot and tells whether the point
# has that colour (for `wait_until`).
pixel_is() {
  screenshot
  [ "$(pixel "$1")" = "$2" ]
}

# close_app: closes the window as a user would and checks the exit status.
close_app() {
  activate
  xdotool key --clearmodifiers alt+F4
  app_exits_0 "closing the window"
}

# app_exits_0 WHAT: waits for the program to end and fails unless it exits 0
# within two minutes. The exit includes the sanitizers' leak scan of the
# whole heap, which a loaded machine stretches far past a normal close: the
# bound only catches a program that never exits.
app_exits_0() {
  local deadline=$((SECONDS + 120))
  while kill -0 "$app" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "$1: the program was still running after 120 s"
  local status
  set +e
  wait "$app"
  status=$?
  set -e
  [ "$status" -eq 0 ] || fail "$1 exited $status"
}
