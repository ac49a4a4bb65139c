#!/usr/bin/env bash
# Terminal benchmark against tmux. For each workload (terminal_workloads.hpp)
# prints "terminal-<kind>: <ratio>": the time for a child in one of our
# sessions to write the output until our screen model has taken every byte,
# over the time tmux takes for the same in a detached 100x32 pane (best of
# three runs each, interleaved), with our throughput beside it. Then
# "terminal-scrollback-memory: <ratio>": the growth of resident memory per
# kept scrollback line of our screen model over tmux's server, both keeping
# the same number of lines of the mix.
# Usage: run.sh <Release build directory>
set -euo pipefail
build=${1:?usage: run.sh <Release build directory>}
bench=$(find "$build" -name morv_pty_bench -type f -perm -u+x 2>/dev/null | head -n 1)
if [ -z "$bench" ]; then
  echo "terminal: morv_pty_bench is not built in $build" >&2
  exit 1
fi
if ! command -v tmux >/dev/null; then
  echo "terminal: tmux is not installed" >&2
  exit 1
fi

work=$(mktemp -d)
sock=morv-bench-$$
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until tmux's screen shows the end marker at the top left.
wait_marker() {
  until tmux -L "$sock" capture-pane -p -S 0 -E 0 -t bench 2>/dev/null | grep -q MORV-BENCH-END; do
    sleep 0.01
  done
}

theirs() {  # <file>
  local start end
  start=$(date +%s.%N)
  tmux -L "$sock" -f /dev/null new-session -d -s bench -x 100 -y 32 \
    "cat '$1'; tmux -L '$sock' wait-for -S done; exec sleep 600"
  tmux -L "$sock" wait-for done
  # cat has written everything; wait until tmux's screen shows the end.
  wait_marker
  end=$(date +%s.%N)
  tmux -L "$sock" kill-server
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

best() { printf '%s\n' "$@" | sort -g | head -n 1; }

# Sizes keep each tmux run near a second on a small machine.
for spec in ascii:16 sgr:12 truecolor:6 cjk-emoji:4 tui:8 mix:12; do
  kind=${spec%%:*}
  "$bench" generate "$kind" "$work/$kind" "${spec##*:}"
  bytes=$(stat -c %s "$work/$kind")
  our_times=()
  their_times=()
  for _ in 1 2 3; do
    our_times+=("$("$bench" session "$work/$kind")")
    their_times+=("$(theirs "$work/$kind")")
  done
  awk -v k="$kind" -v o="$(best "${our_times[@]}")" -v t="$(best "${their_times[@]}")" \
    -v b="$bytes" 'BEGIN {
    printf "terminal-%s: %.2f (ours %.1f MB/s, tmux %.1f MB/s)\n", k, o / t, b / 1e6 / o, b / 1e6 / t
  }'
done

# Memory per kept scrollback line: both sides keep the same number of lines
# of the mix (and of plain text, where tmux's cells are smallest); tmux's
# server is measured before the pane prints and after.
memory() {  # <kind> <report name>
  local lines=20000 ours server before after kept
  "$bench" generate "$1" "$work/lines" 8
  ours=$("$bench" memory "$work/lines" "$lines")
  printf 'set -g history-limit %s\n' "$lines" >"$work/tmux.conf"
  tmux -L "$sock" -f "$work/tmux.conf" new-session -d -s bench -x 100 -y 32 \
    "tmux -L '$sock' wait-for go; cat '$work/lines'; tmux -L '$sock' wait-for -S done; exec sleep 600"
  server=$(tmux -L "$sock" display -p -t bench '#{pid}')
  before=$(awk '/^VmRSS:/ { print $2 * 1024 }' "/proc/$server/status")
  tmux -L "$sock" wait-for -S go
  tmux -L "$sock" wait-for done
  wait_marker
  after=$(awk '/^VmRSS:/ { print $2 * 1024 }' "/proc/$server/status")
  kept=$(tmux -L "$sock" display -p -t bench '#{history_size}')
  tmux -L "$sock" kill-server
  awk -v name="$2" -v o="$ours" -v a="$before" -v b="$after" -v n="$kept" 'BEGIN {
    t = (b - a) / n
    printf "%s: %.2f (ours %.0f, tmux %.0f bytes per line, %d lines)\n", name, o / t, o, t, n
  }'
}
memory mix terminal-scrollback-memory
memory ascii terminal-scrollback-memory-ascii
