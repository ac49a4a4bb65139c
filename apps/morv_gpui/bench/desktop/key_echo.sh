#!/usr/bin/env bash
# Key echo: from a key press (XTest) to the first change of the window's
# pixels that shows its echo, for us with the stand-in agent focused in the
# terminal pane and for the peers; three rounds of nine keys each, the
# sides taking turns, so that a machine whose load drifts weighs on all of
# them alike. Prints "key-echo: <ratio>", our median over xterm's (at most
# 1.5 meets the target), and the ratio over alacritty's.
# Usage: key_echo.sh MORV_NATIVE XPROBE
set -euo pipefail
bin=$1 xprobe=$2
. "$(dirname "$0")/harness.sh"
rounds=3 keys=9

start_display
write_state 1
# samples SIDE: types the keys into `win`; adds the times to samples.SIDE.
samples() {
  local line
  line=$("$xprobe" echo "$win" "$keys") || fail "the echo of side $1 was not seen"
  printf '%s\n' ${line#* } >>"$work/samples.$1"
}
for _ in $(seq "$rounds"); do
  start_app "$bin"
  activate
  open_thread 0
  # The pane takes the keyboard when clicked.
  click 700 400
  park_pointer
  samples ours
  stop_program
  for i in "${!peer_names[@]}"; do
    start_peer "$i"
    activate
    samples "${peer_names[$i]}"
    stop_program
  done
done
ours=$(median_of "$work/samples.ours") alacritty=$(median_of "$work/samples.alacritty")
xterm=$(median_of "$work/samples.xterm")
echo "key-echo: $(ratio "$ours" "$xterm") (${ours} ms over xterm's ${xterm} ms;" \
  "over alacritty's ${alacritty} ms: $(ratio "$ours" "$alacritty"); medians of" \
  "$((rounds * keys)) keys)"
