#!/usr/bin/env bash
# Memory: what the program costs with five idle sessions, each of which has
# printed 4,000 lines of scrollback and more, against each peer holding one
# such session, once the size has stopped growing. Three figures of
# /proc/PID/smaps_rollup: PSS (each shared page split among the processes
# that map it), private memory (Private_Clean + Private_Dirty: what only
# this process holds) and RSS. Rounds take turns between the sides; the
# medians are compared. Prints "memory-pss: <ratio>" and
# "memory-private: <ratio>", ours over alacritty's (at most 1.0 meets the
# target), with each side's three figures in MB.
# Usage: rss_sessions.sh MORV_NATIVE XPROBE
set -euo pipefail
bin=$1
. "$(dirname "$0")/harness.sh"
sessions=5 rounds=${MORV_BENCH_MEMORY_ROUNDS:-3}
export AGENT_LINES=4100
# xterm keeps 1,024 lines unless told; alacritty keeps 10,000.
peer_scrollback=10000

# rollup_kb PID FIELD...: the sum of those fields of the process's rollup.
rollup_kb() {
  local pid=$1
  shift
  awk -v fields=" $* " 'index(fields, " " substr($1, 1, length($1) - 1) " ") { kb += $2 }
    END { print kb + 0 }' "/proc/$pid/smaps_rollup"
}
# Settled: RSS within 512 kB over ten polls in a row (a second of frames).
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$app/status"; }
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
# measure SIDE: once settled, appends the program's PSS, private memory and
# RSS to pss.SIDE, private.SIDE and rss.SIDE.
measure() {
  last=$(rss_kb) steady=0
  wait_until 60 "the memory of $1 to settle" settled
  rollup_kb "$app" Pss >>"$work/pss.$1"
  rollup_kb "$app" Private_Clean Private_Dirty >>"$work/private.$1"
  rollup_kb "$app" Rss >>"$work/rss.$1"
}

start_display
write_state "$sessions"
for _ in $(seq "$rounds"); do
  start_app "$bin"
  activate
  for i in $(seq 0 $((sessions - 1))); do open_thread "$i"; done
  measure ours
  stop_program
  for i in "${!peer_names[@]}"; do
    start_peer "$i" "$agent" 0
    wait_until 60 "the agent in ${peer_names[$i]} to print its lines" test -e "$work/agent.0.done"
    measure "${peer_names[$i]}"
    stop_program
  done
done

# mb FIGURE SIDE: the median of that figure of that side, in MB.
mb() { awk -v kb="$(median_of "$work/$1.$2")" 'BEGIN { printf "%.1f", kb / 1024 }'; }
figures() { echo "PSS $(mb pss "$1"), private $(mb private "$1"), RSS $(mb rss "$1") MB"; }
over() { ratio "$(mb "$1" ours)" "$(mb "$1" "$2")"; }
echo "memory-pss: $(over pss alacritty) (ours with $sessions sessions of 4,000 lines:" \
  "$(figures ours); alacritty with one: $(figures alacritty); xterm with one:" \
  "$(figures xterm); over xterm's: $(over pss xterm); medians of $rounds)"
echo "memory-private: $(over private alacritty) (over xterm's: $(over private xterm))"
