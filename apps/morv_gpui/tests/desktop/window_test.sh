#!/usr/bin/env bash
# One real window under a private Xvfb server with a window manager
# (openbox): morv-native opens, draws its panels where they belong, stays
# idle between the frames it asks for, maximises and restores on a double
# click of its title bar, and exits 0 when the window closes.
# Without a display the agent-event side mode still exits 0 and the desktop
# mode fails with "Error: ..." and status 1. Usage: window_test.sh MORV_NATIVE
set -euo pipefail
bin=$1
. "$(dirname "$0")/x_session.sh"

# No display.
env -u DISPLAY "$bin" --agent-event working '{"thread-id":"t"}' || fail "side mode exited $?"
set +e
env -u DISPLAY "$bin" 2>"$work/nodisplay"
status=$?
set -e
[ "$status" -eq 1 ] || fail "without a display the program exited $status"
grep -q '^Error: ' "$work/nodisplay" || fail "no 'Error: ' line: $(cat "$work/nodisplay")"

start_display
start_app "$bin"

geometry() { xwininfo -id "$win" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
geometry_is() { [ "$(geometry)" = "$1" ]; }
wait_until 10 "the window to be 1080x720" geometry_is 1080x720
wait_until 10 "the sidebar to be drawn" pixel_is 100,300 "srgb(11,13,16)"
check_pixel 297,300 "srgb(42,47,54)" "sidebar separator"
check_pixel 600,10 "srgb(11,13,16)" "title bar"
check_pixel 600,31 "srgb(42,47,54)" "title bar separator"
check_pixel 600,710 "srgb(11,13,16)" "bottom bar"
check_pixel 600,688 "srgb(42,47,54)" "bottom bar separator"
check_pixel 600,300 "srgb(0,0,0)" "central panel"

# Idle: with nothing to show, about 8 frames a second (one every 120 ms),
# counted over the next three one-second reports; since next to none of
# them differs from the one on screen, only those few (the start-up
# refresh's queue chip coming and going) are built and presented, and the
# rest are left out as soon as the program sees nothing new.
before=$(grep -c 'frames count=' "$work/log" || true)
wait_until 10 "three more frame counts" frames_reported $((before + 3))
# sum FIELD: the total of a field over those three reports.
sum() {
  grep 'frames count=' "$work/log" | sed -n "$((before + 1)),$((before + 3))p" |
    sed "s/.* $1=\([0-9]*\).*/\1/" | paste -sd+ | bc
}
frames=$(sum count) built=$(sum built) presented=$(sum presented)
echo "idle frames over 3 s: $frames, built: $built, presented: $presented"
[ "$frames" -le 29 ] || fail "idle window drew $frames frames in 3 s"
[ "$frames" -ge 12 ] || fail "idle window drew only $frames frames in 3 s (the 120 ms repaint is missing)"
[ "$built" -le 6 ] || fail "idle window built $built frames with nothing new in 3 s"
[ "$presented" -le 6 ] || fail "idle window presented $presented unchanged frames in 3 s"

# A double click on the title bar maximises the window, another restores it.
# A quick click reaches the program as a press and a release in one poll.
# After each change of size the picture fills the window as it is: both
# bars' separators sit where the new size puts them.
maximised() { xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
restored() { ! maximised; }
bars_fit() {
  local height
  height=$(xwininfo -id "$win" | awk '/Height:/ {print $2}')
  screenshot
  [ "$(pixel 600,31)" = "srgb(42,47,54)" ] && [ "$(pixel 600,$((height - 32)))" = "srgb(42,47,54)" ] &&
    [ "$(pixel 600,$((height - 10)))" = "srgb(11,13,16)" ]
}
activate
xdotool mousemove --window "$win" --sync 600 10
xdotool click --repeat 2 --delay 80 1
wait_until 5 "a double click on the title bar to maximise the window" maximised
wait_until 5 "the bars to fit the maximised window" bars_fit
xdotool mousemove --window "$win" --sync 600 10
xdotool click --repeat 2 --delay 80 1
wait_until 5 "a second double click to restore the window" restored
wait_until 5 "the bars to fit the restored window" bars_fit

close_app

# A window destroyed from outside while nothing is shown, so that no frame
# draws or asks the X server anything, still takes the normal close path.
start_app "$bin"
xdotool windowclose "$win"
app_exits_0 "destroying the idle window from outside"
echo "window test passed"
