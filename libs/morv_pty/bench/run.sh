#!/usr/bin/env bash
# Terminal throughput. Prints "terminal: <ratio>": the time for a child in one
# of our sessions to write a 50 MB output mix (SGR colours, truecolor runs,
# CJK wide characters, scrolling) until our screen model has taken every
# byte, over the time tmux takes for the same in a detached 100x32 session;
# and our throughput in MB/s. Best of three runs each, interleaved.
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

"$bench" generate "$work/mix" 50
bytes=$(stat -c %s "$work/mix")

ours() { "$bench" session "$work/mix"; }

theirs() {
  local start end
  start=$(date +%s.%N)
  tmux -L "$sock" -f /dev/null new-session -d -x 100 -y 32 \
    "cat '$work/mix'; tmux -L '$sock' wait-for -S done; exec sleep 600"
  tmux -L "$sock" wait-for done
  # cat has written everything; wait until tmux's screen shows the end.
  until tmux -L "$sock" capture-pane -p -S 0 -E 0 | grep -q MORV-BENCH-END; do sleep 0.01; done
  end=$(date +%s.%N)
  tmux -L "$sock" kill-server
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

our_times=()
their_times=()
for _ in 1 2 3; do
  our_times+=("$(ours)")
  their_times+=("$(theirs)")
done
best() { printf '%s\n' "$@" | sort -g | head -n 1; }
our_best=$(best "${our_times[@]}")
their_best=$(best "${their_times[@]}")

awk -v o="$our_best" -v t="$their_best" -v b="$bytes" 'BEGIN {
  printf "terminal: %.2f\n", o / t
  printf "terminal throughput: %.1f MB/s (ours %.2f s, tmux %.2f s for %.1f MB)\n", b / 1e6 / o, o, t, b / 1e6
}'
