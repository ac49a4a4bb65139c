#!/usr/bin/env bash
# Records the full-screen sessions the terminal tests replay: vim editing a
# source file, less paging coloured text, top and htop, each run by `script` in a 100x32 tmux pane with
# TERM=xterm-256color and driven by keys sent to the pane. The output files
# keep only the program's bytes (script's header and trailer lines removed).
# vttest's autowrap page is recorded at 80x24, up to the end of that page;
# a bash session at 80x24 (which the resize tests narrow and widen) after it.
# Needs vim, less, top, htop, vttest and tmux; the tests themselves need only the recordings.
# Usage: record.sh [output directory]   (default: beside this script)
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

# Waits until the pane shows the text, so keys go to a program that is ready.
wait_for() {
  for _ in $(seq 500); do
    tmux -L "$sock" capture-pane -p -t rec | grep -qF -- "$1" && return 0
    sleep 0.02
  done
  echo "record.sh: '$1' never appeared" >&2
  exit 1
}
keys() { tmux -L "$sock" send-keys -t rec "$@"; sleep 0.3; }

record() {  # <name> <command>; the caller drives the program, then ends it
  tmux -L "$sock" -f /dev/null new-session -d -s rec -x 100 -y 32 \
    "env TERM=xterm-256color HOME='$work' LANG=C.UTF-8 script -q -f -c '$2' '$work/$1.raw'; exec sleep 60"
}
finish() {  # <name>
  for _ in $(seq 500); do
    grep -q '^Script done' "$work/$1.raw" 2>/dev/null && break
    sleep 0.02
  done
  tmux -L "$sock" kill-session -t rec
  # Drop script's first line and its closing line, with the line end it
  # puts before that.
  LC_ALL=C sed '1d;$d' "$work/$1.raw" | head -c -1 >"$out/$1.typescript"
}

cp "$here/../../src/live_session.cpp" "$work/sample.cpp"
record vim "vim -N -u NONE -i NONE -c \"syntax on\" -c \"set number ruler laststatus=2 hlsearch\" $work/sample.cpp"
wait_for "sample.cpp"
keys C-d; keys C-d; keys C-d
keys / s e s s i o n Enter
keys n; keys n
keys : v s p l i t Enter
keys C-w l; keys G
keys o "    // a line typed in insert mode: é, 中文, ✅" Escape
keys : s e t Space n o n u m b e r Enter
keys g g
keys : q a ! Enter
finish vim

record htop "htop -d 5"
wait_for "Load average"
sleep 1.2
keys t; sleep 0.8
keys F6; keys Escape
keys /; keys s l e e p; keys Escape
keys q
finish htop

git -C "$here" log --color=always -n 60 --stat >"$work/log.txt" 2>/dev/null || seq 1 500 >"$work/log.txt"
record less "less -R $work/log.txt"
wait_for "log.txt"
keys Space; keys Space; keys b
keys / c o m m i t Enter
keys n; keys G; keys g
keys q
finish less

record top "top -d 0.5"
wait_for "load average"
sleep 1.2
keys M; sleep 0.6
keys c; sleep 0.6
keys q
finish top

# vttest: the cursor-movement pages up to the autowrap page, cut after its
# prompt (the bytes of the pages before it stay: that page must clear them).
tmux -L "$sock" -f /dev/null new-session -d -s rec -x 80 -y 24 \
  "env TERM=xterm LANG=C.UTF-8 script -q -f -c vttest '$work/vttest.raw'; exec sleep 60"
wait_for "Enter choice number"
keys 1 Enter; keys Enter; keys Enter
wait_for "Test of autowrap"
keys Enter; keys Enter; keys Enter; keys Enter; keys 0 Enter
finish vttest
python3 - "$out/vttest.typescript" "$out/vttest_autowrap.typescript" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
page = data.index(b'Test of autowrap')
end = data.index(b'Push <RETURN>', page) + len(b'Push <RETURN>')
open(sys.argv[2], 'wb').write(data[:end])
PY
rm "$out/vttest.typescript"

# bash: a CJK run, a box-drawing line to the margin, a line wrapped at it and
# a typed command line, kept up to that last prompt.
tmux -L "$sock" -f /dev/null new-session -d -s rec -x 80 -y 24 \
  "env -i TERM=xterm-256color HOME='$work' LANG=C.UTF-8 PATH=/usr/bin:/bin PS1='\$ ' script -q -f -c 'bash --norc --noprofile -i' '$work/bash.raw'; exec sleep 60"
wait_for '$'
keys "printf '%s\\n' $(printf '中文字符%.0s' 1 2 3 4 5 6 7 8 9 10)" Enter
keys "printf '┌%.0s' 1; printf '─%.0s' {1..78}; printf '┐\\n'" Enter
keys "echo The quick brown fox jumps over the lazy dog, then keeps running far past the right margin of the screen." Enter
keys "seq 1 5" Enter
keys "echo done" Enter
keys "echo a typed command line"
sleep 0.5
tmux -L "$sock" kill-session -t rec
LC_ALL=C sed '1d' "$work/bash.raw" >"$out/bash_resize.typescript"
