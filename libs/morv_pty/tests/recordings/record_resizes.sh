#!/usr/bin/env bash
# Records the shell sessions the resize tests replay: bash and zsh, each run
# by `script` in a tmux pane with TERM=xterm-256color, printing long wrapped,
# coloured and CJK lines, clearing the screen, and editing a command line
# longer than the pane, while the pane takes a chain of sizes drawn from a
# fixed seed. A resize happens only once the shell's output has settled;
# NAME.sizes lists, one per line, the byte count of the output before each
# resize and the size it took ("OFFSET ROWS COLS"; the first line is the
# size the session started at, at offset 0). NAME.typescript keeps only
# the shell's bytes (script's header line removed).
# Needs bash, zsh and tmux; the tests themselves need only the recordings.
# Usage: record_resizes.sh [output directory]   (default: beside this script)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}
work=$(mktemp -d)
sock=morv-record-$$
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

RANDOM=38  # the chain of sizes is the same on every run
raw=
sizes=

# Waits until the recording has not grown for half a second.
settle() {
  local last=-1 now
  for _ in $(seq 600); do
    now=$(stat -c %s "$raw")
    if [ "$now" = "$last" ]; then return 0; fi
    last=$now
    sleep 0.5
  done
  echo "record_resizes.sh: the session never settled" >&2
  exit 1
}
keys() {
  tmux -L "$sock" send-keys -t rec "$@"
  settle
}
resize() {  # a size from the chain
  local rows=$((8 + RANDOM % 33)) cols=$((24 + RANDOM % 97))
  settle
  echo "$(stat -c %s "$raw") $rows $cols" >>"$sizes"
  tmux -L "$sock" resize-window -t rec -x "$cols" -y "$rows"
  settle
}

record() {  # <name> <shell command line>
  raw=$work/$1.raw
  sizes=$work/$1.sizes
  echo "0 24 80" >"$sizes"
  tmux -L "$sock" -f /dev/null new-session -d -s rec -x 80 -y 24 -c "$work" \
    "env -i TERM=xterm-256color HOME='$work' LANG=C.UTF-8 PATH=/usr/bin:/bin $2; exec sleep 600"
  for _ in $(seq 500); do
    [ -s "$raw" ] && break
    sleep 0.02
  done
  settle
}

# One session's commands: each is typed, run, and followed by a resize.
session() {
  keys "for i in \$(seq 1 30); do printf 'line %d of the history\\n' \$i; done" Enter
  resize
  keys "printf '%s\\n' $(printf 'The quick brown fox jumps over the lazy dog. %.0s' 1 2 3 4)" Enter
  resize
  keys "printf '\\033[41mred background\\033[K\\033[0m\\nplain\\n\\033[44m%s\\033[0m\\n' \"\$(printf 'blue %.0s' \$(seq 1 40))\"" Enter
  resize
  keys "printf '%s\\n' $(printf '中文字符%.0s' 1 2 3 4 5 6 7 8 9 10 11 12)" Enter
  resize
  keys "printf 'ab\\033[43m%s\\033[0m\\n' $(printf '测试%.0s' 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20)" Enter
  resize
  # A command line longer than the pane, resized while it is edited.
  keys "echo $(printf 'a long command line that wraps %.0s' 1 2 3 4 5)"
  resize
  keys C-a M-f M-f "inserted "
  resize
  keys Enter
  resize
  keys clear Enter
  keys "seq 1 12" Enter
  resize
  resize
  keys "printf '\\033[2J\\033[Hcleared\\n'" Enter
  resize
  keys "echo $(printf '%.0s中文 mixed text ' 1 2 3 4 5 6 7 8 9)" Enter
  resize
  keys "echo done"
  resize
}

# Ends the session and keeps its bytes after script's header line, with the
# offsets counted from there.
finish() {  # <name>
  tmux -L "$sock" kill-session -t rec
  local header
  header=$(head -n 1 "$raw" | wc -c)
  LC_ALL=C tail -c +$((header + 1)) "$raw" >"$out/$1.typescript"
  awk -v h="$header" 'NR == 1 { print; next } { print $1 - h, $2, $3 }' "$sizes" >"$out/$1.sizes"
}

record bash_resizes \
  "PS1='\\w \$ ' script -q -f -c 'bash --norc --noprofile -i' '$work/bash_resizes.raw'"
session
finish bash_resizes

# zsh without start-up files, with a right prompt and the mark it prints
# for output that did not end its line.
record zsh_resizes \
  "PS1='%~ %# ' RPS1='[%?]' script -q -f -c 'zsh -f -i' '$work/zsh_resizes.raw'"
session
finish zsh_resizes
