#!/usr/bin/env bash
# One real window under a private Xvfb server with a window manager
# (openbox): morv-native opens, draws its panels where they belong, stays
# idle between the frames it asks for, and exits 0 when the window closes.
# Without a display the agent-event side mode still exits 0 and the desktop
# mode fails with "Error: ..." and status 1. Usage: window_test.sh MORV_NATIVE
set -euo pipefail
bin=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/log" ] && tail -20 "$work/log" >&2; exit 1; }
export HOME=$work/home XDG_DATA_HOME=$work/data NO_COLOR=1 MORV_SKIP_UPDATE=1
mkdir -p "$HOME"

# No display.
env -u DISPLAY "$bin" --agent-event working '{"thread-id":"t"}' || fail "side mode exited $?"
set +e
env -u DISPLAY "$bin" 2>"$work/nodisplay"
status=$?
set -e
[ "$status" -eq 1 ] || fail "without a display the program exited $status"
grep -q '^Error: ' "$work/nodisplay" || fail "no 'Error: ' line: $(cat "$work/nodisplay")"

# A private X server and a window manager.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$work/display")
openbox >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

MORV_LOG=morv_native::ui=debug "$bin" 2>"$work/log" &
app=$!
pids+=($app)
win=$(timeout 30 xdotool search --sync --name '^Morv$' | head -1) || fail "no window titled Morv"
# The first frames build the font atlas; the frame counter shows up after.
for _ in $(seq 300); do grep -q 'frames count=' "$work/log" && break; sleep 0.1; done
sleep 1

geometry=$(xwininfo -id "$win" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = "1080x720" ] || fail "window is $geometry, not 1080x720"
import -window "$win" "$work/shot.png"
pixel() { /usr/bin/convert "$work/shot.png" -format "%[pixel:p{$1}]" info:; }
check() {
  local got
  got=$(pixel "$1")
  [ "$got" = "$2" ] || fail "$3 at ($1) is $got, expected $2"
}
check 100,300 "srgb(11,13,16)" "sidebar"
check 297,300 "srgb(42,47,54)" "sidebar separator"
check 600,10 "srgb(11,13,16)" "title bar"
check 600,31 "srgb(42,47,54)" "title bar separator"
check 600,710 "srgb(11,13,16)" "bottom bar"
check 600,688 "srgb(42,47,54)" "bottom bar separator"
check 600,300 "srgb(0,0,0)" "central panel"

# Idle: with nothing to show, about 8 frames a second (one every 120 ms).
before=$(grep -c 'frames count=' "$work/log" || true)
sleep 10
frames=$(grep 'frames count=' "$work/log" | tail -n +"$((before + 1))" | sed 's/.*count=//' | paste -sd+ | bc)
echo "idle frames over 10 s: $frames"
[ "$frames" -le 95 ] || fail "idle window drew $frames frames in 10 s"
[ "$frames" -ge 40 ] || fail "idle window drew only $frames frames in 10 s (the 120 ms repaint is missing)"

xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
set +e
wait "$app"
status=$?
set -e
[ "$status" -eq 0 ] || fail "closing the window exited $status"
echo "window test passed"
