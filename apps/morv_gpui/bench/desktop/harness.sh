# Shared by the desktop benchmarks: a private Xvfb with a window manager
# (the desktop tests' harness), the state file of a directory project whose
# threads run stand-in agents, and the peers, two terminals that run the
# same stand-in: alacritty, which draws through the same software GL, and
# xterm, which draws with X alone. Each peer runs `cat` on its terminal, as
# our stand-in agent does, so every side echoes through the terminal's own
# line discipline. Source it after `set -euo pipefail` with `bin` (the
# morv-native executable) and `xprobe` (the X probe) set.
. "$(dirname "${BASH_SOURCE[0]}")/../../tests/desktop/x_session.sh"

export SHELL=/bin/sh
peer_titles=(peer-alacritty peer-xterm)
peer_names=(alacritty xterm)

# The stand-in agent: notes its pid, prints LINES lines of text (its first
# argument names it), notes that it is done, then echoes what it is sent.
agent=$work/agent.sh
cat >"$agent" <<AGENT
#!/bin/sh
echo \$\$ >"$work/agent.\$1.pid"
i=0
while [ "\$i" -lt "\${AGENT_LINES:-0}" ]; do
  printf '%05d the agent reports on its work in a line of ordinary length\r\n' "\$i"
  i=\$((i + 1))
done
printf 'agent %s ready\r\n' "\$1"
: >"$work/agent.\$1.done"
exec cat
AGENT
chmod +x "$agent"

# stop_agents: ends every stand-in agent (they outlive the window).
stop_agents() {
  local f
  for f in "$work"/agent.*.pid; do
    [ -s "$f" ] && kill "$(cat "$f")" 2>/dev/null || true
    rm -f "$f"
  done
  rm -f "$work"/agent.*.done
}
bench_cleanup() {
  stop_agents
  x_session_cleanup
}
trap bench_cleanup EXIT

# write_state THREADS [AGENT]: a state file with one directory project of
# that many threads, each remembering AGENT (the stand-in agent when none is
# given) with its own number.
write_state() {
  local threads=$1 command=${2:-$agent}
  local project=8d5c7a52-4c1e-4b8e-9d8e-1f0a2b3c4d5e dir=$work/project
  mkdir -p "$dir" "$XDG_DATA_HOME/morv"
  jq -n --arg dir "$dir" --arg agent "$command" --arg project "$project" --argjson n "$threads" '
    "2026-01-01T00:00:00Z" as $stamp | {
      schema_version: 3,
      projects: [{id: $project, name: "project", main_path: $dir, kind: "Directory",
                  worktree_dir_template: "../worktrees/{repo}", quick_base: null,
                  preferred_editor: null, created_at: $stamp}],
      prefs: {},
      threads: [range($n) | {id: "1b2c3d4e-5f60-4718-a9b0-c1d2e3f405\(10 + .)",
                             project_id: $project, title: "thread \(.)",
                             workspace: {kind: "directory", path: $dir},
                             selected_agent: {Custom: {command: $agent, args: ["\(.)"]}},
                             created_at: $stamp, updated_at: $stamp}],
      agent_bindings: [], last_selected_thread_id: null, worktree_agents: {}
    }' >"$XDG_DATA_HOME/morv/state.json"
}

# open_thread N: clicks the sidebar row of thread N (under the 32-high
# search strip and the 32-high project header, rows of 28) and waits until
# its agent has printed everything and the terminal pane shows its text
# (the pane's first row, 10 right of and 8 below the central area's corner
# at (298, 32), is no longer all background).
open_thread() {
  click 150 $((32 + 32 + 28 * $1 + 14))
  wait_until 60 "agent $1 to start and print its lines" test -e "$work/agent.$1.done"
  wait_until 30 "the terminal pane to show agent $1" pane_shows_text
}
pane_shows_text() {
  screenshot
  [ "$(/usr/bin/convert "$work/shot.png" -crop 300x12+308+40 -format '%[fx:maxima]' info:)" != 0 ]
}

# peer_command INDEX [PROGRAM ARGS...]: the command line (plain words) that
# starts peer INDEX running PROGRAM (`cat` when none is given). xterm draws
# its text with Xft, as the fonts every side has are outlines. With
# `peer_scrollback` set, each peer keeps that many lines of scrollback; with
# `peer_grid` (COLUMNSxLINES), its window opens at that grid.
peer_command() {
  local index=$1
  shift
  local run=("${@:-cat}") options=()
  case ${peer_names[$index]} in
    alacritty)
      [ -n "${peer_scrollback:-}" ] && options+=(-o "scrolling.history=$peer_scrollback")
      [ -n "${peer_grid:-}" ] && options+=(-o "window.dimensions.columns=${peer_grid%x*}"
        -o "window.dimensions.lines=${peer_grid#*x}")
      # No IPC socket: one left in /tmp by an alacritty that was killed,
      # whose pid a later one gets, makes that one show a warning bar.
      echo alacritty --title "${peer_titles[$index]}" -o ipc_socket=false "${options[@]}" \
        -e "${run[@]}"
      ;;
    xterm)
      [ -n "${peer_scrollback:-}" ] && options+=(-sl "$peer_scrollback")
      [ -n "${peer_grid:-}" ] && options+=(-geometry "$peer_grid")
      echo xterm -T "${peer_titles[$index]}" -fa Monospace -fs 10 "${options[@]}" -e "${run[@]}"
      ;;
  esac
}

# start_peer INDEX [PROGRAM ARGS...]: starts peer INDEX running PROGRAM
# (`cat` when none is given), sets `app` and `win`.
start_peer() {
  local title=${peer_titles[$1]}
  # shellcheck disable=SC2046 # a command line of plain words
  $(peer_command "$@") 2>>"$work/peer.log" &
  app=$!
  pids+=("$app")
  win=$(timeout 30 xdotool search --sync --name "^$title\$" | head -1) || fail "no window of $title"
}

# stop_program: ends the program started last and waits for it.
stop_program() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  stop_agents
}

# cpu_percent PID SECONDS: the processor time of PID, all its threads, over
# the next SECONDS, in percent of one core.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
cpu_percent() {
  local before after
  before=$(cpu_ticks "$1")
  sleep "$2"
  after=$(cpu_ticks "$1")
  awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v s="$2" \
    'BEGIN { printf "%.2f", t * 100 / hz / s }'
}

# median VALUES...: the median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# median_of FILE: the median of the numbers in FILE, one a line.
median_of() {
  # shellcheck disable=SC2046 # one number a line
  median $(cat "$1")
}

# ratio A B: A over B with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The pointer rests in a corner, away from every window.
park_pointer() { xdotool mousemove 1279 799; }
