#!/usr/bin/env bash
# Start-up: from starting the program to its first complete frame on the
# screen, that is, until the window shows exactly the picture it settles on
# (learnt in a first run of each side). The peers are timed the same way to
# their first drawn prompt. Five runs each, taking turns. Prints
# "start-up: <ratio>", our median over alacritty's (at most 1.5 meets the
# limit), and the ratio over xterm's. Usage: start_up.sh MORV_NATIVE XPROBE
set -euo pipefail
bin=$1 xprobe=$2
. "$(dirname "$0")/harness.sh"
runs=5

start_display
park_pointer
write_state 0

titles=(Morv "${peer_titles[@]}")
commands=("$bin" "$(peer_command 0)" "$(peer_command 1)")
for i in "${!titles[@]}"; do
  # shellcheck disable=SC2086 # a command line of plain words
  "$xprobe" learn "${titles[$i]}" "$work/ref.$i" -- ${commands[$i]} 2>>"$work/probe.log" ||
    fail "${titles[$i]} never settled on a picture: $(tail -3 "$work/probe.log")"
done
declare -a times0 times1 times2
for _ in $(seq "$runs"); do
  for i in "${!titles[@]}"; do
    # shellcheck disable=SC2086
    t=$("$xprobe" startup "${titles[$i]}" "$work/ref.$i" -- ${commands[$i]} 2>>"$work/probe.log") ||
      fail "${titles[$i]} did not show its first frame: $(tail -3 "$work/probe.log")"
    eval "times$i+=(\"\$t\")"
  done
done
ours=$(median "${times0[@]}") alacritty=$(median "${times1[@]}") xterm=$(median "${times2[@]}")
echo "start-up: $(ratio "$ours" "$alacritty") (${ours} ms over alacritty's ${alacritty} ms;" \
  "over xterm's ${xterm} ms: $(ratio "$ours" "$xterm"))"
