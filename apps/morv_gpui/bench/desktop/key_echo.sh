#!/usr/bin/env bash
# Key echo: from a key press (XTest) to the first change of the window's
# pixels that shows its echo, 25 keys each, for us with the stand-in agent
# focused in the terminal pane and for the peers. Prints "key-echo:
# <ratio>", our median over alacritty's (at most 0.6 meets the limit), and
# the ratio over xterm's (at most 3 is the target).
# Usage: key_echo.sh MORV_NATIVE XPROBE
set -euo pipefail
bin=$1 xprobe=$2
. "$(dirname "$0")/harness.sh"
keys=25

start_display
write_state 1
start_app "$bin"
activate
open_thread 0
# The pane takes the keyboard when clicked.
click 700 400
park_pointer
ours=$("$xprobe" echo "$win" "$keys") || fail "our echo was not seen"
stop_program

declare -a medians
for i in "${!peer_names[@]}"; do
  start_peer "$i"
  activate
  line=$("$xprobe" echo "$win" "$keys") || fail "${peer_names[$i]}'s echo was not seen"
  medians+=("${line%% *}")
  stop_program
done
ours_median=${ours%% *}
echo "key-echo: $(ratio "$ours_median" "${medians[0]}") (${ours_median} ms over alacritty's" \
  "${medians[0]} ms; over xterm's ${medians[1]} ms: $(ratio "$ours_median" "${medians[1]}"))"
