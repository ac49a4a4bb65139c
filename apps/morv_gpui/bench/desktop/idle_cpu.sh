#!/usr/bin/env bash
# Idle cost: the processor time of the program, all threads, over 20 s in
# percent of one core, with one idle agent shown, and with no thread open;
# the peers idle with `cat` shown, their cursor blinking. Prints
# "idle-cpu-agent: <ratio>" and "idle-cpu-empty: <ratio>", each our
# percentage over alacritty's, with the percentages (at most 0.5% and 0.2%
# of a core are the targets). Usage: idle_cpu.sh MORV_NATIVE XPROBE
set -euo pipefail
bin=$1 xprobe=$2
. "$(dirname "$0")/harness.sh"
seconds=20

start_display
park_pointer

write_state 0
start_app "$bin"
empty=$(cpu_percent "$app" "$seconds")
stop_program

write_state 1
start_app "$bin"
activate
open_thread 0
agent_shown=$(cpu_percent "$app" "$seconds")
stop_program

declare -A peer
for i in "${!peer_names[@]}"; do
  start_peer "$i"
  activate
  peer[${peer_names[$i]}]=$(cpu_percent "$app" "$seconds")
  stop_program
done
# A peer that took no clock tick at all is counted as one: the ratio is
# then the most it can be.
tick=$(awk -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN { printf "%.2f", 100 / hz / s }')
over() { ratio "$1" "$(awk -v p="$2" -v t="$tick" 'BEGIN { print (p > t ? p : t) }')"; }
peer_text="alacritty ${peer[alacritty]}%, xterm ${peer[xterm]}%, percent of one core over ${seconds} s"
echo "idle-cpu-agent: $(over "$agent_shown" "${peer[alacritty]}") ($agent_shown% over" \
  "$peer_text; over xterm's: $(over "$agent_shown" "${peer[xterm]}"))"
echo "idle-cpu-empty: $(over "$empty" "${peer[alacritty]}") ($empty% with no thread open over" \
  "$peer_text; over xterm's: $(over "$empty" "${peer[xterm]}"))"
