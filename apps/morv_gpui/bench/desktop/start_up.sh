#!/usr/bin/env bash
# Start-up: from starting the program to its first complete frame on the
# screen, that is, until the window shows exactly the picture it settles on
# (learnt in a first run of each side), and the processor time the program
# took until then (all threads, and the children it waited for). The peers
# are timed the same way to their first drawn prompt. Five runs each, taking
# turns. Prints "start-up: <ratio>", our median over alacritty's (at most
# 0.9 meets the target), with the ratio over xterm's, and
# "start-up-cpu: <ratio>", our median processor time over alacritty's (at
# most 1.2 meets the target). Usage: start_up.sh MORV_NATIVE XPROBE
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
for _ in $(seq "$runs"); do
  for i in "${!titles[@]}"; do
    # shellcheck disable=SC2086
    "$xprobe" startup "${titles[$i]}" "$work/ref.$i" -- ${commands[$i]} >>"$work/times.$i" \
      2>>"$work/probe.log" ||
      fail "${titles[$i]} did not show its first frame: $(tail -3 "$work/probe.log")"
  done
done
# column FIELD INDEX: the median of that field of side INDEX's runs.
column() {
  # shellcheck disable=SC2046 # one number a line
  median $(awk -v f="$1" '{ print $f }' "$work/times.$2")
}
ours=$(column 1 0) alacritty=$(column 1 1) xterm=$(column 1 2)
echo "start-up: $(ratio "$ours" "$alacritty") (${ours} ms over alacritty's ${alacritty} ms;" \
  "over xterm's ${xterm} ms: $(ratio "$ours" "$xterm"); medians of $runs)"
ours=$(column 2 0) alacritty=$(column 2 1) xterm=$(column 2 2)
echo "start-up-cpu: $(ratio "$ours" "$alacritty") (${ours} ms of processor time over" \
  "alacritty's ${alacritty} ms; xterm's ${xterm} ms)"
