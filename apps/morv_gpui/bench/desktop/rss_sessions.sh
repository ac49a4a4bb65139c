#!/usr/bin/env bash
# Memory: the resident size of the program with five idle sessions, each
# of which has printed 4,000 lines of scrollback and more, once it has
# stopped growing. Prints "rss-5-sessions: <MB>".
# Usage: rss_sessions.sh MORV_NATIVE XPROBE
set -euo pipefail
bin=$1
. "$(dirname "$0")/harness.sh"
sessions=5

start_display
write_state "$sessions"
AGENT_LINES=4100 start_app "$bin"
activate
for i in $(seq 0 $((sessions - 1))); do open_thread "$i"; done
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$app/status"; }
# Settled: within 512 kB over ten polls in a row (a second of frames).
last=$(rss_kb) steady=0
settled() {
  local now
  now=$(rss_kb)
  if [ $((now > last ? now - last : last - now)) -le 512 ]; then
    steady=$((steady + 1))
  else
    steady=0 last=$now
  fi
  [ "$steady" -ge 10 ]
}
wait_until 60 "the memory to settle" settled
echo "rss-5-sessions: $(awk -v kb="$(rss_kb)" 'BEGIN { printf "%.1f", kb / 1024 }') MB" \
  "(five sessions of 4,000 lines)"
stop_program
