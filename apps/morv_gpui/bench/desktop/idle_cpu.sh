#!/usr/bin/env bash
# Idle cost: the processor time of the program, all threads, over 20 s in
# percent of one core, with one idle agent shown, and with no thread open;
# the peers idle with `cat` shown. Prints "idle-cpu-agent: <percent>" and
# "idle-cpu-empty: <percent>" (at most 5 and 2 meet the limits; 1 is the
# target for the first). Usage: idle_cpu.sh MORV_NATIVE XPROBE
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

peers=()
for i in "${!peer_names[@]}"; do
  start_peer "$i"
  activate
  peers+=("${peer_names[$i]} $(cpu_percent "$app" "$seconds")%")
  stop_program
done
peer_text=$(IFS=,; echo "${peers[*]}" | sed 's/,/, /g')
echo "idle-cpu-agent: $agent_shown ($peer_text; percent of one core over ${seconds} s)"
echo "idle-cpu-empty: $empty ($peer_text)"
